// A key's history as a picture: its speed per day or week above with the
// median of all, its error rate below with the median of all and the share
// typed as its usual wrong key, and the text alternative. Portable.
#pragma once

#include <string>
#include <vector>

#include "analysis/key_history.h"
#include "tools/plot.h"

// The heading over the picture: the item and how its periods are counted.
std::string key_history_heading(const std::string& item, KeyHistoryBucket bucket);

// `item` and `typed_as` (empty: no confusion) as the learner reads them.
// Throws std::bad_alloc.
Plot key_history_plot(const std::vector<KeyHistoryPoint>& points, KeyHistoryBucket bucket,
                      const std::string& item, const std::string& typed_as);
