// PageNotes: the notes of the page view's DVI pages: the list the document
// loads and saves, their icons on the page and the note window.
#pragma once

#include "platform/core/Geometry.h"
#include "platform/core/WinTypes.h"
#include "viewer/document/NoteList.h"

class CCmdUI;
class CDC;
class CVrViewerView;
class CWnd;
struct ViewStatus;

class PageNotes {
public:
    explicit PageNotes(CVrViewerView& owner) : m_owner(owner) {}
    PageNotes(const PageNotes&) = delete;
    PageNotes& operator=(const PageNotes&) = delete;

    // The note commands and their states.
    void MapCommands();
    // Note: the note-placing mode (DVI pages only).
    void OnNote();
    // Edit, Delete and Properties of the selected note.
    void OnNoteEdit();
    void OnNoteDelete();
    void OnNoteProperties();
    void OnShowNoteIcon();
    void OnUpdateNote(CCmdUI* pCmdUI);
    // Edit, Delete and Properties: enabled on a note that is not deleted.
    void OnUpdateNoteCommand(CCmdUI* pCmdUI);
    void OnUpdateShowNoteIcon(CCmdUI* pCmdUI);
    // The index of the note whose icon lies under the client point, or -1.
    int NoteAtPoint(CPoint point);
    // A new note at the client point on the shown page; its index, or -1.
    int AddNoteAt(CPoint point);
    // Moves note index so that its icon's top-left lies at the client point.
    void MoveNoteTo(int index, CPoint point);
    // The pointer at a client point with no drag: the note whose icon is
    // there shows (read-only) until the pointer leaves the icon.
    void HoverAt(CPoint point);
    // Opens the note window on note index (editable unless readOnly).
    void OpenWindow(int index, bool isNew, bool readOnly = false);
    void CloseWindow();
    // The icons over the page vs shows.
    void Paint(CDC& dc, const ViewStatus& vs);
    int Selected() const { return selected; }
    void Select(int index) { selected = index; }
    int ShowingIcons() const { return showIcons; }

    NoteList list;
    CWnd* window = nullptr;  // the open note window, if any
    // The selected note, whether the icons show, and where a note window
    // opens; the window was opened by hovering over its icon.
    int selected = -1;
    int showIcons = 1;
    CPoint windowPos{20, 48};
    int openedByHover = 0;

private:
    CVrViewerView& m_owner;
};
