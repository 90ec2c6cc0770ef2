// The page view's history of visited places, oldest first, with the place
// shown now.
#pragma once

#include "base/DList.h"

// A visited place of the page history.
struct PageHistoryEntry {
    int page = 0;  // 0-based
    int DispMag = 0;
    int scrollX = 0;
    int scrollY = 0;
};

struct PageHistory {
    DList<PageHistoryEntry> list;
    int count = 0;
    DList<PageHistoryEntry>::Node* current = nullptr;
};
