# Makes the Windows Installer package of Tapwise (cmake -P): a per-user
# install into the user's programs folder (no administrator), a Start-menu
# shortcut, an entry under the installed apps with the version and an
# uninstaller, the built-in exercises beside the program, and an upgrade that
# removes the previous version first. The learner's data folder is nothing of
# the package's, so an uninstall leaves it alone.
#
# Debian's wixl cannot store names that mix ASCII and Japanese letters, so the
# exercise files go in under ASCII stand-ins (which are also their 8.3 short
# names) and msi_names, run under Wine, writes the real names in through
# Windows Installer's own functions and checks them. The package's code page
# is 932, which holds every name of the exercise files.
#
# Variables: EXE, NOTICE (the sources and licences of the shipped data),
# PROBLEMS (folder), VERSION, OUT (the .msi), WORK (a scratch
# folder), WIXL, NAMES_TOOL (msi_names.exe), RUN_WINDOWS (a script that runs
# a Windows program). On any failure no package is left at OUT.
cmake_minimum_required(VERSION 3.25)

function(fail why)
  file(REMOVE "${OUT}" "${OUT}.part")
  message(FATAL_ERROR "installer: ${why}; no package was made")
endfunction()

foreach(var EXE NOTICE PROBLEMS VERSION OUT WORK WIXL NAMES_TOOL RUN_WINDOWS)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    fail("${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${WIXL}")
  fail("wixl is missing (scripts/setup.sh installs it)")
endif()
if(NOT EXISTS "${EXE}" OR NOT EXISTS "${NOTICE}" OR NOT IS_DIRECTORY "${PROBLEMS}"
   OR NOT EXISTS "${NAMES_TOOL}")
  fail("${EXE}, ${NOTICE}, ${PROBLEMS} or ${NAMES_TOOL} is missing")
endif()
if(NOT VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  fail("the version ${VERSION} is not of the form major.minor.patch")
endif()

# The same for every version: what makes a later package replace this one.
set(upgrade_code "c662ffd6-62b2-442b-8a90-c9fab3d5a13e")
# Component codes are made from the file's place, so that each file keeps its
# code from version to version.
set(namespace "b0311f67-8415-415d-891f-386cacf7ff13")
function(component_guid out place)
  string(UUID guid NAMESPACE ${namespace} NAME "${place}" TYPE SHA1)
  set(${out} ${guid} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/stage")
file(COPY_FILE "${EXE}" "${WORK}/stage/Tapwise.exe" RESULT copied)
file(COPY_FILE "${NOTICE}" "${WORK}/stage/NOTICE.txt" RESULT copied_notice)
if(NOT copied EQUAL 0 OR NOT copied_notice EQUAL 0)
  fail("${EXE} or ${NOTICE} could not be copied")
endif()
file(REMOVE "${OUT}" "${OUT}.part")

# The exercise files by folder (problems, problems/en, ...), in name order.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${PROBLEMS}" "${PROBLEMS}/*")
list(SORT files)
list(LENGTH files file_count)
if(file_count EQUAL 0)
  fail("there are no exercise files in ${PROBLEMS}")
endif()
set(folders "")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

set(names "")
set(refs "")
set(n 0)
# The XML of one folder of exercises with its subfolders.
function(folder_xml out folder)
  set(xml "")
  foreach(file IN LISTS files)
    get_filename_component(parent "${file}" DIRECTORY)
    if(NOT parent STREQUAL folder)
      continue()
    endif()
    math(EXPR n "${n} + 1")
    set(n ${n} PARENT_SCOPE)
    if(n LESS 10)
      set(number "00${n}")
    elseif(n LESS 100)
      set(number "0${n}")
    else()
      set(number "${n}")
    endif()
    get_filename_component(name "${file}" NAME)
    get_filename_component(ext "${file}" LAST_EXT)
    string(TOUPPER "TW${number}${ext}" stand_in)
    component_guid(guid "problems/${file}")
    # wixl reads its sources by relative paths: a copy under the stand-in.
    file(COPY_FILE "${PROBLEMS}/${file}" "${WORK}/stage/${stand_in}" RESULT copied)
    if(NOT copied EQUAL 0)
      fail("${file} could not be copied")
    endif()
    string(APPEND xml "<Component Id=\"cp${number}\" Guid=\"${guid}\">"
           "<File Id=\"fp${number}\" Name=\"${stand_in}\" Source=\"${stand_in}\" "
           "KeyPath=\"yes\"/></Component>\n")
    string(APPEND names "fp${number}\t${stand_in}|${name}\n")
    list(APPEND refs "cp${number}")
  endforeach()
  foreach(sub IN LISTS folders)
    get_filename_component(parent "${sub}" DIRECTORY)
    if(sub STREQUAL "" OR NOT parent STREQUAL folder)
      continue()
    endif()
    get_filename_component(sub_name "${sub}" NAME)
    if(NOT sub_name MATCHES "^[A-Za-z0-9_.-]+$")
      fail("the folder name ${sub} is not plain ASCII")
    endif()
    string(MAKE_C_IDENTIFIER "dp_${sub}" dir_id)
    folder_xml(inner "${sub}")
    string(APPEND xml "<Directory Id=\"${dir_id}\" Name=\"${sub_name}\">\n${inner}</Directory>\n")
  endforeach()
  set(${out} "${xml}" PARENT_SCOPE)
  set(names "${names}" PARENT_SCOPE)
  set(refs "${refs}" PARENT_SCOPE)
endfunction()
folder_xml(problems_xml "")

component_guid(exe_guid "Tapwise.exe")
component_guid(notice_guid "NOTICE.txt")
component_guid(menu_guid "start menu shortcut")
set(component_refs "")
foreach(ref IN LISTS refs)
  string(APPEND component_refs "<ComponentRef Id=\"${ref}\"/>\n")
endforeach()

file(WRITE "${WORK}/stage/tapwise.wxs" "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">
<Product Id=\"*\" Name=\"Tapwise\" Language=\"1041\" Codepage=\"932\" Version=\"${VERSION}\"
         Manufacturer=\"Mirelane\" UpgradeCode=\"${upgrade_code}\">
<Package InstallerVersion=\"500\" Compressed=\"yes\" InstallScope=\"perUser\"
         InstallPrivileges=\"limited\" Description=\"Tapwise ${VERSION}\" SummaryCodepage=\"932\"/>
<MajorUpgrade DowngradeErrorMessage=\"A newer version of Tapwise is already installed.\"/>
<Media Id=\"1\" Cabinet=\"tapwise.cab\" EmbedCab=\"yes\"/>
<Icon Id=\"TapwiseIcon.exe\" SourceFile=\"Tapwise.exe\"/>
<Property Id=\"ARPPRODUCTICON\" Value=\"TapwiseIcon.exe\"/>
<Property Id=\"ARPNOMODIFY\" Value=\"1\"/>
<Property Id=\"ARPNOREPAIR\" Value=\"1\"/>
<Directory Id=\"TARGETDIR\" Name=\"SourceDir\">
<Directory Id=\"LocalAppDataFolder\">
<Directory Id=\"UserPrograms\" Name=\"Programs\">
<Directory Id=\"INSTALLDIR\" Name=\"Tapwise\">
<Component Id=\"Program\" Guid=\"${exe_guid}\">
<File Id=\"TapwiseExe\" Name=\"Tapwise.exe\" Source=\"Tapwise.exe\" KeyPath=\"yes\"/>
</Component>
<Component Id=\"Notice\" Guid=\"${notice_guid}\">
<File Id=\"NoticeTxt\" Name=\"NOTICE.txt\" Source=\"NOTICE.txt\" KeyPath=\"yes\"/>
</Component>
<Directory Id=\"ProblemsFolder\" Name=\"problems\">
${problems_xml}</Directory>
</Directory>
</Directory>
</Directory>
<Directory Id=\"ProgramMenuFolder\">
<Component Id=\"MenuShortcut\" Guid=\"${menu_guid}\">
<Shortcut Id=\"TapwiseShortcut\" Name=\"Tapwise\" Description=\"Tapwise\"
          Target=\"[INSTALLDIR]Tapwise.exe\" WorkingDirectory=\"INSTALLDIR\"/>
<RegistryValue Root=\"HKCU\" Key=\"Software\\Mirelane\\Tapwise\" Name=\"shortcut\"
               Type=\"integer\" Value=\"1\" KeyPath=\"yes\"/>
</Component>
</Directory>
</Directory>
<Feature Id=\"Complete\" Level=\"1\">
<ComponentRef Id=\"Program\"/>
<ComponentRef Id=\"Notice\"/>
<ComponentRef Id=\"MenuShortcut\"/>
${component_refs}</Feature>
</Product>
</Wix>
")
file(WRITE "${WORK}/names.txt" "${names}")

execute_process(COMMAND "${WIXL}" -a x64 -o "${OUT}.part" tapwise.wxs
                WORKING_DIRECTORY "${WORK}/stage" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("wixl failed (${rc})")
endif()
execute_process(COMMAND "${RUN_WINDOWS}" "${NAMES_TOOL}" "${OUT}.part" "${WORK}/names.txt"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  fail("the file names could not be written into the package (${rc})")
endif()
file(RENAME "${OUT}.part" "${OUT}")
message(STATUS "installer: ${OUT} holds Tapwise.exe, NOTICE.txt and ${file_count} exercise files")
