/*
 * Shows a document's table of contents: a header with the title, author, year and organisation,
 * and below it a tree whose selection moves the linked page view to the entry's page. ReadTocFile
 * looks for contents text beside the document, over the internet for a browser view or on disk
 * otherwise. If it finds none there, it looks in the application's contents folder. It then parses
 * the text and passes the result to Fill, which sets the header strings, measures the title and
 * rebuilds the tree. When the title is wider than the view, hovering over it shows a label with
 * the whole title, and leaving the view hides it.
 */
#include "viewer/view/ContentsView.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/inet/WinInet.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "viewer/document/VrViewerAppBase.h"
#include "viewer/document/VrViewerDoc.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/ViewStrings.h"
#include "viewer/view/VrViewerView.h"
#include "viewer/res/ViewerStrings.h"

namespace {

// The box of a contents address that cannot be reached.
CString NoConnectionText(int code) {
    CString text;
    // The code tells the failure apart: -1 when the internet session could not be opened, -2 when
    // an address could not be opened.
    text.Format(AfxLoadString(IDS_VIEW_CONTENTS_NO_CONNECTION), code);
    return text;
}

// The face of the header: Batang, by its Korean name.
const char kHeaderFace[] = "바탕";
constexpr COLORREF kTipColour = 0xBFFFFF;
// The size of the read buffer, and also how far HasTocTag looks into the text.
constexpr size_t kWebChunk = 100000;

void MakeHeaderFont(CFont& font, bool bold) {
    // The header fonts are 12 units high in the Hangul character set; only the weight differs.
    font.CreateFont(12, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, HANGUL_CHARSET, 0, 0, 0, 0, kHeaderFace);
}

// The tree's two images: a closed book, and an open one for the selection.
QIcon TreeIcon() {
    QPixmap closed(16, 16), open(16, 16);
    closed.fill(Qt::transparent);
    open.fill(Qt::transparent);
    {
        QPainter p(&closed);
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(64, 96, 192));
        p.drawRect(3, 2, 10, 12);
        p.setPen(Qt::white);
        p.drawLine(5, 2, 5, 13);
    }
    {
        QPainter p(&open);
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(255, 255, 224));
        p.drawRect(1, 3, 6, 10);
        p.drawRect(8, 3, 6, 10);
        p.drawLine(3, 6, 5, 6);
        p.drawLine(10, 6, 12, 6);
    }
    QIcon icon;
    // The closed book is shown normally and the open one for the selected item.
    icon.addPixmap(closed, QIcon::Normal);
    icon.addPixmap(open, QIcon::Selected);
    return icon;
}

// Hides the tip when the pointer leaves the header.
class LeaveWatcher : public QObject {
public:
    LeaveWatcher(QObject* parent, std::function<void()> left) : QObject(parent), left_(std::move(left)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Leave) left_();
        // The filter returns false, so the leave event still reaches the widget.
        return false;
    }

private:
    std::function<void()> left_;
};

bool HasTocTag(const std::string& text) {
    // Only the first kWebChunk characters are searched, and only three spellings of the tag count.
    // A tag at position 150000, or one written as <tOC>, is not found. For text shorter than the
    // limit, substr returns the whole text.
    const std::string head = text.substr(0, kWebChunk);
    return head.find("<toc>") != std::string::npos || head.find("<TOC>") != std::string::npos ||
           head.find("<Toc>") != std::string::npos;
}

}  // namespace

CContentsView::CContentsView() { AfxRegisterViewerStrings(); }

CContentsView::~CContentsView() = default;

int CContentsView::OnCreate(LPCREATESTRUCT) {
    QWidget* w = GetWidget();
    m_tree = new QTreeWidget(w);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setMouseTracking(true);
    // This size holds only until OnSize places the tree below the header.
    m_tree->setGeometry(0, 0, 500, 1000);
    m_tree->show();
    QObject::connect(m_tree, &QTreeWidget::itemSelectionChanged, m_tree, [this] { OnSelChanged(); });

    m_tip = new QLabel(w);
    // The label is a tooltip window that ignores input and is shown without activation, so it
    // takes neither the mouse nor the focus from the header beneath it.
    m_tip->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
    m_tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
    const QColor tip = QColor::fromRgb(ColorRefToArgb(kTipColour));
    m_tip->setStyleSheet(QString("QLabel { background: %1; color: black; border: 1px solid black; }").arg(tip.name()));
    QFont font(QString::fromUtf8(kHeaderFace));
    font.setPixelSize(12);
    font.setBold(true);
    m_tip->setFont(font);
    m_tip->hide();
    // The watcher is parented to the view widget and so is deleted with it.
    w->installEventFilter(new LeaveWatcher(w, [this] { HideTip(); }));
    return 0;
}

void CContentsView::OnDestroy() {
    // The tip is hidden before the pointers are cleared. Later calls to OnMouseMove, OnSelChanged
    // and HideTip then find null and do nothing.
    HideTip();
    m_tree = nullptr;
    m_tip = nullptr;
    CView::OnDestroy();
}

void CContentsView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // The max calls keep the sizes from going negative when the view is shorter than the header.
    if (m_tree) m_tree->setGeometry(0, kHeaderHeight, std::max(0, cx), std::max(0, cy - kHeaderHeight));
    m_titleCut = m_titleWidth > cx;
}

void CContentsView::OnDraw(CDC* pDC) {
    RECT client;
    GetClientRect(&client);
    // The header rows are drawn at y 2, 18 and 34, with a rule at 49. The title's measured extent
    // is stored for the hover test.
    pDC->FillSolidRect(0, 0, client.right, client.bottom, RGB(255, 255, 255));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(0);
    CFont bold, normal;
    MakeHeaderFont(bold, true);
    MakeHeaderFont(normal, false);
    CFont* old = pDC->SelectObject(&bold);
    pDC->TextOut(0, 2, m_title);
    const CSize extent = pDC->GetTextExtent(m_title);
    m_titleWidth = extent.cx;
    m_titleHeight = extent.cy;
    m_titleCut = m_titleWidth > client.right;
    pDC->SelectObject(&normal);
    pDC->TextOut(0, 18, m_author);
    CString line;
    line.Format("%s %s", m_year.c_str(), m_org.c_str());
    pDC->TextOut(0, 34, line);
    // The old font is selected back before bold and normal go out of scope and are destroyed.
    pDC->SelectObject(old);
    pDC->MoveTo(0, 49);
    pDC->LineTo(client.right, 49);
}

void CContentsView::OnMouseMove(UINT, CPoint point) {
    if (!m_tip) return;
    // The hit area is the drawn title: x from 0 up to its width, and y from 2 up to 2 plus its
    // height. It counts only when the title is cut.
    const bool overTitle = m_titleCut && point.x >= 0 && point.x < m_titleWidth && point.y >= 2 &&
                           point.y < 2 + m_titleHeight;
    if (!overTitle) return HideTip();
    // While the tip is already shown, moves inside the title leave it as it is.
    if (m_tip->isVisible()) return;
    m_tip->setText(QString::fromUtf8(m_title.c_str()));
    const QPoint at = GetWidget()->mapToGlobal(QPoint(-3, 2 - 3));
    // The tip starts 3 pixels left of and above the drawn title and is 6 pixels larger, so its
    // text lines up with the title. For example, a title 180 by 14 gives a tip 186 by 20.
    m_tip->setGeometry(at.x(), at.y(), m_titleWidth + 6, m_titleHeight + 6);
    m_tip->show();
}

void CContentsView::HideTip() {
    if (m_tip) m_tip->hide();
}

void CContentsView::OnSelChanged() {
    if (!m_tree) return;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty()) return;
    // The entry's page is stored 1-based, while GotoPage takes a 0-based index: page 5 becomes
    // GotoPage(4). A page below 1 is ignored.
    const int page = selected.front()->data(0, Qt::UserRole).toInt();
    if (page >= 1 && m_pVrView) m_pVrView->GotoPage(page - 1);
}

void CContentsView::Fill(const TocData& toc) {
    m_title = toc.title.c_str();
    m_author = toc.author.c_str();
    m_year = toc.year.c_str();
    m_org = toc.org.c_str();
    // The title's extent, so the tip works before the first paint.
    if (auto dc = CreateMemoryDC(1, 1, 32)) {
        CFont bold;
        MakeHeaderFont(bold, true);
        CFont* old = dc->SelectObject(&bold);
        const CSize extent = dc->GetTextExtent(m_title);
        dc->SelectObject(old);
        m_titleWidth = extent.cx;
        m_titleHeight = extent.cy;
    }
    RECT client;
    GetClientRect(&client);
    // The extent is measured in a 1 by 1 memory DC, so the cut flag and the hover test are right
    // before the first OnDraw.
    m_titleCut = m_titleWidth > client.right;
    if (m_tree) {
        // Blocking signals keeps clear() and the new items from firing itemSelectionChanged, which
        // would make OnSelChanged move the page view.
        const QSignalBlocker quiet(m_tree);
        m_tree->clear();
        m_tree->setIndentation(18);
        const QIcon icon = TreeIcon();
        std::vector<QTreeWidgetItem*> items;
        items.reserve(toc.entries.size());
        for (const TocEntry& e : toc.entries) {
            // e.parent indexes an entry already created, so a parent must come before its
            // children; a negative parent puts the entry at the top level.
            QTreeWidgetItem* parent = e.parent >= 0 ? items[size_t(e.parent)] : m_tree->invisibleRootItem();
            auto* item = new QTreeWidgetItem(parent);
            item->setText(0, QString::fromUtf8(e.text.c_str()));
            item->setData(0, Qt::UserRole, e.page);
            item->setIcon(0, icon);
            items.push_back(item);
        }
    }
    Invalidate();
}

void CContentsView::ReadTocFile(CVrViewerView* view) {
    // With no view, the message is shown and m_pVrView keeps its old value.
    if (!view) {
        AfxMessageBox("CVrViewerView is NULL");
        return;
    }
    m_pVrView = view;
    CVrViewerDoc* doc = view->GetDocument();
    // With no address, the text stays empty, and Fill still rebuilds the view from what ParseToc
    // makes of empty text.
    const std::string address = doc && !doc->GetAddress().IsNull() ? doc->GetAddress().c_str() : "";
    std::string text;
    if (!address.empty()) {
        const std::string beside = TocAddressBeside(address);
        if (view->m_isBrowser) {
            // Beside the document: its server's failure is the document's to tell.
            text = GetWebTocFile(beside, false);
            if (!HasTocTag(text)) text.clear();
        } else {
            text = ReadLocalTocFile(beside);
        }
        auto* app = CVrViewerAppBase::Get();
        const std::string folder = app ? app->GetContentsPath().c_str() : "";
        // The folder is tried only when the text beside the document yields nothing. An address
        // that IsFetchedAddress accepts is fetched with failures reported; any other is read from
        // disk.
        if (text.empty() && !folder.empty()) {
            const std::string second = TocAddressInFolder(address, folder);
            if (!second.empty()) text = IsFetchedAddress(second) ? GetWebTocFile(second) : ReadLocalTocFile(second);
        }
    }
    Fill(ParseToc(text));
}

std::string CContentsView::GetWebTocFile(const std::string& address, bool reportUnreachable) {
    HINTERNET net = InternetOpenA("Veloran Viewer Internet Toc Agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!net) {
        AfxMessageBox(NoConnectionText(-1));
        return std::string();
    }
    std::vector<std::string> candidates{address};
    const size_t dot = address.rfind('.');
    const size_t sep = address.rfind('/');
    // The extension variants are added only when the last dot comes after the last slash. For
    // example, "a/b.dvi" adds "a/b.TOC" and then "a/b.Toc", while "a.b/c" is tried only as given.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
        candidates.push_back(address.substr(0, dot + 1) + "TOC");
        candidates.push_back(address.substr(0, dot + 1) + "Toc");
    }
    std::string result;
    std::vector<char> buffer(kWebChunk);
    for (const std::string& candidate : candidates) {
        // INTERNET_FLAG_RELOAD fetches from the server rather than from the local cache. A
        // candidate that cannot be opened ends the search with empty text.
        HINTERNET url = InternetOpenUrlA(net, candidate.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        if (!url) {
            InternetCloseHandle(net);
            if (reportUnreachable) AfxMessageBox(NoConnectionText(-2));
            return std::string();
        }
        std::string body;
        bool failed = false;
        for (;;) {
            DWORD available = 0;
            if (!InternetQueryDataAvailable(url, &available, 0, 0)) {
                failed = true;
                break;
            }
            DWORD read = 0;
            // At least one byte is asked for, so the read goes on even when the query reports
            // nothing available. No more than the buffer holds is ever asked for.
            const DWORD want = DWORD(std::min<size_t>(std::max<DWORD>(available, 1), kWebChunk));
            if (!InternetReadFile(url, buffer.data(), want, &read)) {
                failed = true;
                break;
            }
            // A read of zero bytes marks the end of the answer.
            if (read == 0) break;
            body.append(buffer.data(), read);
            // A runaway answer is no contents file.
            if (body.size() > kWebLimit) {
                failed = true;
                break;
            }
        }
        InternetCloseHandle(url);
        // A failed read, or a body without the tag, moves on to the next candidate. The first body
        // that passes is the result.
        if (!failed && HasTocTag(body)) {
            result = std::move(body);
            break;
        }
    }
    // If no candidate passes, the result is empty.
    InternetCloseHandle(net);
    return result;
}
