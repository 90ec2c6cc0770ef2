// The print job every document kind's Print uses: one job at a time with its
// abort flag and progress box (DocumentPrintJob), the frame of a job while it
// prints (PrintJobFrame) and the print dialog of every kind (ChoosePrint).
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <memory>
#include <vector>

#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/ViewDialogStrings.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/PrintProgressDlg.h"

// One Print command's job: its abort flag, which the progress box's Cancel
// sets (a termination signal cancels the box too), and its progress box.
// The job is the one that runs from its making to its end.
class DocumentPrintJob {
public:
    DocumentPrintJob() {
        s_running = this;
        m_box.m_pAbortFlag = &m_abort;
    }
    ~DocumentPrintJob() { s_running = nullptr; }
    DocumentPrintJob(const DocumentPrintJob&) = delete;
    DocumentPrintJob& operator=(const DocumentPrintJob&) = delete;

    // The job that runs; null when none.
    static DocumentPrintJob* Running() { return s_running; }
    bool Aborted() const { return m_abort != 0; }
    PrintProgressDlg& ProgressBox() { return m_box; }

    // The printer DC's abort procedure: events run while the job prints, and
    // it stops once the job is aborted.
    static BOOL PrintAbortProc(HDC, int) {
        const DocumentPrintJob* job = s_running;
        if (!job) return TRUE;
        if (!job->Aborted()) QCoreApplication::processEvents(QEventLoop::AllEvents);
        return job->Aborted() ? FALSE : TRUE;
    }

private:
    // Process-wide: a job at a time runs in the whole program (every view's
    // Print command asks whether one does), and the abort procedure is
    // called without a context of its own.
    static inline DocumentPrintJob* s_running = nullptr;
    int m_abort = 0;
    PrintProgressDlg m_box;
};

// The frame of a job while it prints: the progress box, the disabled
// top-level window, the page texts and the end.
class PrintJobFrame {
public:
    PrintJobFrame(DocumentPrintJob& job, CWnd* view, int first, int last)
        : m_job(job), m_view(view), m_first(first), m_last(last) {
        m_top = view;
        while (m_top->GetParent()) m_top = m_top->GetParent();
        PrintProgressDlg& box = job.ProgressBox();
        box.Create(nullptr);
        if (QDialog* d = box.GetDialog()) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect desk = screen->geometry();
                d->move(desk.left() + (desk.width() - d->width()) / 2, desk.top() + (desk.height() - d->height()) / 2);
            }
        }
        box.ShowWindow(SW_SHOW);
        m_top->EnableWindow(FALSE);
        m_errorText = box.GetDlgItemText(PrintProgressDlg::IDC_PRINT_ERROR_TEXT);
        m_pageFormat = box.GetDlgItemText(first == last ? PrintProgressDlg::IDC_PRINT_PAGE_TEXT
                                                        : PrintProgressDlg::IDC_PRINT_RANGE_TEXT);
    }
    ~PrintJobFrame() { End(); }

    // The page being printed, 1-based.
    void ShowPage(int page) {
        if (m_job.Aborted()) return;
        const CString text = PrintProgressDlg::PageText(m_pageFormat.c_str(), m_first, m_last, page);
        m_job.ProgressBox().ShowPageText(text.c_str());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    void Fail() {
        End();
        AfxShowMessageBox(nullptr, m_errorText.IsEmpty() ? AfxLoadString(IDS_PRINTING_ERROR) : m_errorText,
                          AfxLoadString(IDS_VIEW_APP_TITLE).c_str(), MB_ICONHAND | MB_SYSTEMMODAL);
    }
    void End() {
        if (m_ended) return;
        m_ended = true;
        if (!m_job.Aborted()) m_job.ProgressBox().DestroyWindow();
        m_top->EnableWindow(TRUE);
        m_view->SetFocus();
    }

private:
    DocumentPrintJob& m_job;
    CWnd* m_view;
    CWnd* m_top;
    int m_first, m_last;
    CString m_errorText, m_pageFormat;
    bool m_ended = false;
};

// What the print dialog chose: the pages of one copy (0-based), the copies
// the job prints itself and the printer DC, owned by the dialog.
struct PrintChoice {
    std::unique_ptr<CPrintDialog> dialog;
    std::vector<int> pages;
    int copies = 1;
    CDC* dc = nullptr;

    // The pages of every copy, in the order they print (collated).
    std::vector<int> JobPages() const {
        std::vector<int> all;
        for (int copy = 0; copy < copies; ++copy) all.insert(all.end(), pages.begin(), pages.end());
        return all;
    }
};

// The print dialog of every document kind: pages 1 to count offered, every
// destination (the printers and a PDF file) and the copies. False when the
// person cancels or nothing is to be printed.
bool ChoosePrint(CWnd* view, DWORD flags, int count, int current, PrintChoice& choice);
