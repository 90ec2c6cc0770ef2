// ViewCore: the state a page view and its parts share. It holds the status
// record (the one record of what the view shows), the flags of the page
// parts still to draw, the page surface, the load's progress, the page set of
// the document's kind and the view's controls. CVrViewerView derives from it;
// the view's parts (PageZoom, Magnifier, DviPages, ...) read and change it
// through their view, on the UI thread.
#pragma once

#include <memory>

#include "platform/core/CString.h"
#include "platform/gdi/DC.h"
#include "viewer/document/ViewStatus.h"
#include "viewer/view/LoadProgress.h"
#include "viewer/view/PageSurface.h"

class CMsgReceiverWnd;
class PageSet;
class ViewControls;

struct ViewCore {
    ViewCore();
    ~ViewCore();
    ViewCore(const ViewCore&) = delete;
    ViewCore& operator=(const ViewCore&) = delete;

    static ViewStatus InitialStatus();

    // What the document's kind does its own way (PageSet.h).
    std::unique_ptr<PageSet> m_pages;
    // What the view shows, as GetViewStatus hands it out and SetStatus
    // applies it (the surfaces' zoom, size and depth included).
    ViewStatus m_status = InitialStatus();

    enum { kPageTextDone, kPagePicturesTried, kGlassTextDone, kGlassPicturesTried, kPagePicturesDone,
           kGlassPicturesDone, kPartFlagCount };
    // Page parts still to draw (1 = done), for the page and the magnifier.
    int m_partFlags[kPartFlagCount] = {1, 1, 1, 1, 1, 1};
    PageSurface m_pageSurface{m_partFlags, kPageTextDone, kPagePicturesTried, kPagePicturesDone, 500,
                              m_status.DispMag, m_status.pageWidth, m_status.pageHeight,
                              m_status.GSScreenBitsPerPixel};

    int m_docType = 0;    // the document's kind (DocumentView.h)
    int m_isBrowser = 0;  // the document came from a web address
    int m_viewMode = 0;   // ViewSelection's mode
    int m_pageCount = 0;
    LoadProgress m_load;
    int m_GSPrintBitsPerPixel = 1;
    // The page area's right and bottom edges at the last layout.
    int m_areaRight = 0, m_areaBottom = 0;
    int m_scrollSteps = 1;  // scroll bar units per pixel step

    CString m_statusText{"Retrieving..."};
    CString m_frameMessage;
    std::unique_ptr<ViewControls> m_controls;
    std::unique_ptr<CMsgReceiverWnd> m_pMsgReceiver;
    // A bitmap to select while a DC's own bitmap is replaced.
    CBitmap m_stockBitmap;
    // Tasks posted to the UI thread run only while this lives.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
