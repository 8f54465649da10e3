// Guided lessons typed and recorded into a history for the benchmarks: each
// lesson built by the guide from the history so far, its lines typed key by
// key through the engine, recorded as the practice flow records it.
#pragma once

#include <cstdint>

#include "guide/guide_words.h"

struct HistoryStore;

// Records `lessons` guided lessons of the index's input, one key every
// 150 ms with a wrong key now and then; false on any failure.
bool record_guided_lessons(HistoryStore* store, const GuideWordIndex& index, int lessons);
