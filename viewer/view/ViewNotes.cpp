// The page view's note commands (PageNotes holds the notes and their icons).
#include <QCursor>
#include <QWidget>

#include "platform/ui/CmdTarget.h"
#include "viewer/document/VrViewerDoc.h"
#include "viewer/view/NoteWnd.h"
#include "viewer/view/VrViewerView.h"

void PageNotes::MapCommands() {
    CVrViewerView& v = m_owner;
    const auto updateNoteCommand = [this](CCmdUI* pCmdUI) {
        const NoteRecord* note = list.GetNote(selected);
        pCmdUI->Enable(note && !note->deleted);
    };
    // A change of a note marks a file document modified; `changed` tells
    // the rest (browser documents too).
    list.onChanged = [&v = m_owner] {
        if (v.m_isBrowser) return;
        if (CVrViewerDoc* doc = v.GetDocument()) doc->SetModifiedFlag(TRUE);
    };
    v.MapCommand(ID_NOTE, [&v = m_owner] {
        if (!v.m_pages->HasText()) return;
        // A selection of the mode left behind goes with it.
        v.OnEditCancel();
        v.m_viewMode = 6;
        if (QWidget* w = v.GetWidget()) {
            const QPoint p = w->mapFromGlobal(QCursor::pos());
            v.Pointer().UpdateCursor(CPoint(p.x(), p.y()));
        }
        v.RequestCommandStates();
    });
    v.MapCommand(ID_NOTE_EDIT, [this] { OpenWindow(selected, false); });
    v.MapCommand(ID_NOTE_DELETE, [this, &v = m_owner] {
        v.CloseNoteWindow();
        if (list.DeleteNote(selected)) v.Invalidate(FALSE);
    });
    v.MapCommand(ID_NOTE_PROPERTIES, [this, &v = m_owner] {
        const NoteRecord* note = list.GetNote(selected);
        if (!note || note->deleted) return;
        std::string user;
        if (!v.RunNotePropertiesDialog(*note, user)) return;
        list.SetNoteUser(selected, user);
    });
    v.MapCommand(ID_SHOW_NOTE_ICON, [this, &v = m_owner] {
        showIcons = !showIcons;
        v.Invalidate(FALSE);
    });
    v.MapUpdateUI(ID_NOTE, [&v = m_owner](CCmdUI* pCmdUI) {
        pCmdUI->Enable(v.m_pages->HasText() && v.m_pageCount > 0);
        pCmdUI->SetCheck(v.m_viewMode == 6);
    });
    v.MapUpdateUI(ID_NOTE_EDIT, updateNoteCommand);
    v.MapUpdateUI(ID_NOTE_DELETE, updateNoteCommand);
    v.MapUpdateUI(ID_NOTE_PROPERTIES, updateNoteCommand);
    v.MapUpdateUI(ID_SHOW_NOTE_ICON, [this](CCmdUI* pCmdUI) { pCmdUI->SetCheck(showIcons); });
}

// ---------------------------------------------------------------- commands

bool CVrViewerView::RunNotePropertiesDialog(const NoteRecord& note, std::string& user) {
    NotePropDlg dlg(this, note.user, note.time);
    if (dlg.DoModal() != IDOK) return false;
    user = dlg.GetAuthor();
    return true;
}
