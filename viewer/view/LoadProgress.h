// How far a page view has come with its window and its document's load.
#pragma once

struct LoadProgress {
    int windowCreated = 0;           // the window and its controls exist
    int setupPending = 1;            // SetWindow has yet to run
    int initialUpdateDone = 0;       // OnInitialUpdate has run
    int initialStatusApplied = 0;    // the document's first status is shown
    int initialViewEstablished = 0;  // the requested initial view is shown
    int loadingComplete = 0;         // the document has all it fetches
    int downloading = 0;             // the download progress bar is up
    int drawerReleased = 1;          // the page drawer holds no surfaces
};
