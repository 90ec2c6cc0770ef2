// The note-placing mode (NoteTool.h).
#include "viewer/view/NoteTool.h"

#include "viewer/view/VrViewerView.h"

// With a note window open a click only closes it. Otherwise a new note is placed only where no
// note is hit, and it opens as new.
void NoteTool::Release(CPoint client) {
    PageNotes& notes = m_view.Notes();
    if (notes.window) {
        m_view.CloseNoteWindow();
        notes.openedByHover = 0;
    } else if (notes.NoteAtPoint(client) < 0) {
        const int index = notes.AddNoteAt(client);
        if (index >= 0) notes.OpenWindow(index, true);
    }
}

UINT NoteTool::Cursor(CPoint, bool) { return IDC_VIEW_NOTE_PLACE; }
