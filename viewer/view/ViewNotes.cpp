// The page view's note commands (PageNotes holds the notes and their icons).
#include <QCursor>
#include <QWidget>

#include "platform/ui/CmdTarget.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/NoteWnd.h"
#include "viewer/view/VrViewerView.h"

void CVrViewerView::MapNoteCommands() {
    const auto updateNoteCommand = [this](CCmdUI* pCmdUI) {
        const NoteRecord* note = m_notes.list.GetNote(m_notes.selected);
        pCmdUI->Enable(note && !note->deleted);
    };
    // A change of a note marks a file document modified; `changed` tells
    // the rest (browser documents too).
    m_notes.list.onChanged = [this] {
        if (m_isBrowser) return;
        if (CVrViewerDoc* doc = GetDocument()) doc->SetModifiedFlag(TRUE);
    };
    MapCommand(ID_NOTE, [this] {
        if (!m_pages->HasText()) return;
        // A selection of the mode left behind goes with it.
        OnEditCancel();
        m_viewMode = 6;
        if (QWidget* w = GetWidget()) {
            const QPoint p = w->mapFromGlobal(QCursor::pos());
            m_pointer.UpdateCursor(CPoint(p.x(), p.y()));
        }
        RequestCommandStates();
    });
    MapCommand(ID_NOTE_EDIT, [this] { m_notes.OpenWindow(m_notes.selected, false); });
    MapCommand(ID_NOTE_DELETE, [this] {
        CloseNoteWindow();
        if (m_notes.list.DeleteNote(m_notes.selected)) Invalidate(FALSE);
    });
    MapCommand(ID_NOTE_PROPERTIES, [this] {
        const NoteRecord* note = m_notes.list.GetNote(m_notes.selected);
        if (!note || note->deleted) return;
        std::string user;
        if (!RunNotePropertiesDialog(*note, user)) return;
        m_notes.list.SetNoteUser(m_notes.selected, user);
    });
    MapCommand(ID_SHOW_NOTE_ICON, [this] {
        m_notes.showIcons = !m_notes.showIcons;
        Invalidate(FALSE);
    });
    MapUpdateUI(ID_NOTE, [this](CCmdUI* pCmdUI) {
        pCmdUI->Enable(m_pages->HasText() && m_pageCount > 0);
        pCmdUI->SetCheck(m_viewMode == 6);
    });
    MapUpdateUI(ID_NOTE_EDIT, updateNoteCommand);
    MapUpdateUI(ID_NOTE_DELETE, updateNoteCommand);
    MapUpdateUI(ID_NOTE_PROPERTIES, updateNoteCommand);
    MapUpdateUI(ID_SHOW_NOTE_ICON, [this](CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_notes.showIcons); });
}

// ---------------------------------------------------------------- commands

bool CVrViewerView::RunNotePropertiesDialog(const NoteRecord& note, std::string& user) {
    NotePropDlg dlg(this, note.user, note.time);
    if (dlg.DoModal() != IDOK) return false;
    user = dlg.GetAuthor();
    return true;
}
