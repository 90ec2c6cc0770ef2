// The page view's note commands (PageNotes holds the notes and their icons).
#include <QCursor>
#include <QWidget>

#include "platform/ui/CmdTarget.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/NoteWnd.h"
#include "viewer/view/VrViewerView.h"

// The onChanged callback keeps a reference to the owning view. Edit, Delete and Properties share
// one update handler, which enables them only while the selected note exists and is not deleted.
void PageNotes::MapCommands() {
    CVrViewerView& v = m_owner;
    // A change of a note marks a file document modified; `changed` tells
    // the rest (browser documents too).
    list.onChanged = [&v = m_owner] {
        // A browser view's document is never marked modified.
        if (v.m_isBrowser) return;
        if (CVrViewerDoc* doc = v.GetDocument()) doc->SetModifiedFlag(TRUE);
    };
    v.MapCommand(ID_NOTE, *this, &PageNotes::OnNote);
    v.MapCommand(ID_NOTE_EDIT, *this, &PageNotes::OnNoteEdit);
    v.MapCommand(ID_NOTE_DELETE, *this, &PageNotes::OnNoteDelete);
    v.MapCommand(ID_NOTE_PROPERTIES, *this, &PageNotes::OnNoteProperties);
    v.MapCommand(ID_SHOW_NOTE_ICON, *this, &PageNotes::OnShowNoteIcon);
    v.MapUpdateUI(ID_NOTE, *this, &PageNotes::OnUpdateNote);
    v.MapUpdateUI(ID_NOTE_EDIT, *this, &PageNotes::OnUpdateNoteCommand);
    v.MapUpdateUI(ID_NOTE_DELETE, *this, &PageNotes::OnUpdateNoteCommand);
    v.MapUpdateUI(ID_NOTE_PROPERTIES, *this, &PageNotes::OnUpdateNoteCommand);
    v.MapUpdateUI(ID_SHOW_NOTE_ICON, *this, &PageNotes::OnUpdateShowNoteIcon);
}

// Without note mode on this page set nothing changes. The cursor is refreshed at the pointer's
// present position, so it matches the new mode without waiting for a mouse move; the command
// states are then asked for again.
void PageNotes::OnNote() {
    CVrViewerView& v = m_owner;
    if (!v.m_pages->OffersMode(kModeNote)) return;
    // A selection of the mode left behind goes with it.
    v.OnEditCancel();
    v.m_viewMode = kModeNote;
    if (QWidget* w = v.GetWidget()) {
        const QPoint p = w->mapFromGlobal(QCursor::pos());
        v.Pointer().UpdateCursor(CPoint(p.x(), p.y()));
    }
    v.RequestCommandStates();
}

void PageNotes::OnNoteEdit() { OpenWindow(selected, false); }

void PageNotes::OnNoteDelete() {
    // The note window is closed before the note is deleted, and the page is repainted only when
    // DeleteNote reports success.
    m_owner.CloseNoteWindow();
    if (list.DeleteNote(selected)) m_owner.Invalidate(FALSE);
}

void PageNotes::OnNoteProperties() {
    const NoteRecord* note = list.GetNote(selected);
    if (!note || note->deleted) return;
    std::string user;
    // The author is written back only after OK.
    if (!m_owner.RunNotePropertiesDialog(*note, user)) return;
    list.SetNoteUser(selected, user);
}

void PageNotes::OnShowNoteIcon() {
    // Toggles the icons; the repaint shows or hides them at once.
    showIcons = !showIcons;
    m_owner.Invalidate(FALSE);
}

void PageNotes::OnUpdateNote(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_owner.m_pages->OffersMode(kModeNote) && m_owner.m_pageCount > 0);
    pCmdUI->SetCheck(m_owner.m_viewMode == kModeNote);
}

void PageNotes::OnUpdateNoteCommand(CCmdUI* pCmdUI) {
    const NoteRecord* note = list.GetNote(selected);
    pCmdUI->Enable(note && !note->deleted);
}

void PageNotes::OnUpdateShowNoteIcon(CCmdUI* pCmdUI) { pCmdUI->SetCheck(showIcons); }

// ---------------------------------------------------------------- commands

bool CVrViewerView::RunNotePropertiesDialog(const NoteRecord& note, std::string& user) {
    NotePropDlg dlg(this, note.user, note.time);
    if (dlg.DoModal() != IDOK) return false;
    user = dlg.GetAuthor();
    return true;
}
