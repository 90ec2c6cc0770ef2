/*
 * Connects the framework's printing to Qt. CPrintDialog shows either Qt's print dialog or a small
 * setup dialog for printer, paper and orientation, and QtPrintSink turns a printer DC's pages and
 * pixel bands into QPainter calls on the chosen QPrinter. An accepted setup is kept in one
 * process-wide PrintSetup that every CPrintDialog constructed later starts from. After DoModal
 * returns IDOK, GetPrinterDC builds the sink and a DC over the same QPrinter. A sink printing to a
 * file writes under a hidden temporary name, recorded in the settings folder so RemoveStaleFiles
 * can find it, and renames the file on success.
 */
#include "platform/ui/PrintDialog.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sys/UserDirs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

namespace {

// Bands of this many rows keep a page's raster small at any resolution.
constexpr int kBandRows = 256;
// Every CPrintDialog drives its printer at 300 dpi, so Describe reports the page in pixels at this
// resolution.
constexpr int kPrintResolution = 300;

// The last print setup of the process.
struct PrintSetup {
    // False until a setup dialog has been accepted; only then does the constructor apply the other
    // fields.
    bool chosen = false;
    // True when the PDF entry, whose printer data is empty, was chosen; printer is then empty.
    bool pdf = false;
    QString printer;
    QPageSize paper;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// Print documents begun and not yet ended, process-wide (UI thread only).
int g_openDocuments = 0;

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
    // The Umask line holds the octal mask, e.g. "Umask:\t0022", and strtoul skips the tab and
    // reads it in base 8. Without the file or the line, 022 is assumed.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// Partial PDF files are recorded in the settings folder's "printing" folder
// while they are written.
std::string PartRecordFolder() { return sys::ConfigDir() + "/printing"; }

// A function-local static, created on first use and shared by every CPrintDialog.
PrintSetup& LastSetup() {
    static PrintSetup setup;
    return setup;
}

// The papers the setup offers.
constexpr QPageSize::PageSizeId kPapers[] = {QPageSize::A3,     QPageSize::A4,     QPageSize::A5,
                                             QPageSize::B4,     QPageSize::B5,     QPageSize::Letter,
                                             QPageSize::Legal,  QPageSize::Executive, QPageSize::Tabloid};

}  // namespace

PrinterInfo QtPrintSink::Describe(QPrinter& printer) {
    PrinterInfo info;
    // Pixel rectangles are taken at the printer's own resolution. The paint rectangle's top-left
    // corner is the printable origin within the sheet. The band height is fixed, not derived from
    // the page.
    const int dpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    info.dpiX = info.dpiY = dpi;
    info.physicalWidth = full.width();
    info.physicalHeight = full.height();
    info.offsetX = paint.left();
    info.offsetY = paint.top();
    info.printableWidth = paint.width();
    info.printableHeight = paint.height();
    info.bandHeight = kBandRows;
    return info;
}

QtPrintSink::~QtPrintSink() {
    // The painter is ended first, so a document still open when the sink is destroyed stops
    // writing before Finish removes its part file and lowers the open count.
    if (m_painter.isActive()) m_painter.end();
    Finish();
}

bool QtPrintSink::BeginDocument(const std::string& name, const PrinterInfo&) {
    m_printer.setDocName(QString::fromStdString(name));
    // The page count restarts with each document; BeginPage uses it to tell the first page from
    // later ones.
    m_pages = 0;
    const QString file = m_printer.outputFileName();
    if (!file.isEmpty()) {
        const std::string path = file.toStdString();
        const size_t slash = path.find_last_of('/');
        // Example: "/home/u/out.pdf" becomes "/home/u/.out.pdf.XXXXXX", a hidden name in the same
        // folder, and mkstemp then replaces the six X's.
        std::string part = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                           path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
        sys::RecordedFile record(PartRecordFolder());
        const int fd = mkstemp(part.data());
        if (fd < 0) return false;
        // Only the name is needed, so the descriptor is closed at once; the QPrinter writes to the
        // path by name.
        close(fd);
        record.Record(part);
        // The record is kept only once the file exists, so RemoveStaleFiles can find the file if
        // the process dies while writing.
        m_partRecord = std::move(record);
        m_chosenFile = file;
        m_partFile = QString::fromStdString(part);
        m_printer.setOutputFileName(m_partFile);
    }
    // On failure Finish deletes the part file and restores the chosen name. m_open is still false
    // here, so the open count is untouched.
    if (!m_painter.begin(&m_printer)) {
        Finish();
        return false;
    }
    // m_open and the global count are raised only after the painter has started. Finish lowers
    // them again.
    m_open = true;
    ++g_openDocuments;
    return true;
}

bool QtPrintSink::BeginPage(int) {
    if (!m_painter.isActive()) return false;
    // The first page is already open once the painter has begun, so only later pages call newPage.
    // m_pages counts the pages begun.
    if (m_pages++ > 0) return m_printer.newPage();
    return true;
}

bool QtPrintSink::PrintBand(const ::PrintBand& band) {
    // A band with no pixels or no area draws nothing but still succeeds while the painter is
    // active, so an empty band does not stop the job.
    if (!m_painter.isActive() || !band.pixels || band.width < 1 || band.height < 1) return m_painter.isActive();
    // stride is given in pixels at 4 bytes each for RGB32, so a stride of 2480 gives 9920-byte
    // rows. The image is drawn at x 0 and at the band's top row.
    const QImage image(reinterpret_cast<const uchar*>(band.pixels), band.width, band.height,
                       qsizetype(band.stride) * 4, QImage::Format_RGB32);
    m_painter.drawImage(QPoint(0, band.top), image);
    return true;
}

bool QtPrintSink::EndDocument() {
    bool ok = m_painter.isActive() && m_painter.end();
    if (ok && !m_partFile.isEmpty()) {
        // mkstemp made it private; the finished file gets the usual mode.
        const std::string part = m_partFile.toStdString(), chosen = m_chosenFile.toStdString();
        // Example: with umask 022 the file gets mode 0644. Any file already at the chosen path is
        // replaced only by this rename. If chmod or rename fails, m_partFile stays set and Finish
        // deletes the part file.
        ok = chmod(part.c_str(), 0666 & ~CurrentUmask()) == 0 && rename(part.c_str(), chosen.c_str()) == 0;
        if (ok) m_partFile.clear();
    }
    // A successful rename has cleared m_partFile, so Finish leaves the finished file where it is.
    Finish();
    return ok;
}

void QtPrintSink::AbortDocument() {
    // After the printer is aborted and the painter ended, Finish deletes whatever part file
    // exists.
    m_printer.abort();
    if (m_painter.isActive()) m_painter.end();
    Finish();
}

int QtPrintSink::RemoveStaleFiles() {
    // ".<chosen name>.XXXXXX", as BeginDocument names them.
    return sys::RemoveStaleRecordedFiles(PartRecordFolder(), [](std::string_view name) {
        // The name must start with '.', be longer than 8 characters and have a '.' just before its
        // last six, e.g. ".out.pdf.a1B2c3".
        return name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.';
    });
}

// Also runs from the destructor after EndDocument or AbortDocument. The count is lowered only
// while m_open is set, so a second run does not lower it twice.
void QtPrintSink::Finish() {
    if (!m_partFile.isEmpty()) QFile::remove(m_partFile);
    m_partRecord.Drop();
    // Puts the user's path back on the shared QPrinter, which has held the part name since
    // BeginDocument.
    if (!m_chosenFile.isEmpty()) m_printer.setOutputFileName(m_chosenFile);
    m_partFile.clear();
    m_chosenFile.clear();
    if (m_open) --g_openDocuments;
    m_open = false;
}

int QtPrintSink::OpenDocuments() { return g_openDocuments; }

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CDialog(bPrintSetupOnly ? IDD_PRINT_SETUP_DIALOG : IDD_PRINT_DIALOG, pParentWnd), m_setupOnly(bPrintSetupOnly),
      m_printer(std::make_unique<QPrinter>(QPrinter::PrinterResolution)) {
    m_pd.Flags = dwFlags;
    // Resolution and non-full-page mode apply to every printer. Printer, paper and orientation
    // come from the last accepted setup if there is one, else they stay QPrinter's defaults.
    m_printer->setResolution(kPrintResolution);
    m_printer->setFullPage(false);
    const PrintSetup& setup = LastSetup();
    if (!setup.chosen) return;
    // A PDF setup switches the output format instead of naming a printer.
    if (setup.pdf) m_printer->setOutputFormat(QPrinter::PdfFormat);
    else m_printer->setPrinterName(setup.printer);
    m_printer->setPageSize(setup.paper);
    m_printer->setPageOrientation(setup.orientation);
}

int CPrintDialog::GetJobCopies() const {
    // A native printer that makes copies itself needs one pass of the job. PDF output, or a
    // printer without copy support, needs the job repeated nCopies times, and at least once.
    if (m_printer->outputFormat() == QPrinter::NativeFormat && m_printer->supportsMultipleCopies()) return 1;
    return std::max<int>(1, m_pd.nCopies);
}

INT_PTR CPrintDialog::DoSetupModal() {
    QWidget* parent = nullptr;
    if (CWnd* main = AfxGetMainWnd()) parent = main->GetWidget();
    QDialog dialog(parent);
    const auto text = [](UINT id) { return QString::fromUtf8(AfxLoadString(id).c_str()); };
    dialog.setWindowTitle(text(AFX_IDS_PRINT_SETUP));
    auto* printers = new QComboBox;
    printers->setObjectName("printer");
    // Each printer's name is also its item data. The PDF entry, appended last, has empty data, and
    // that marks it when the choice is read back.
    for (const QString& name : QPrinterInfo::availablePrinterNames()) printers->addItem(name, name);
    printers->addItem(text(AFX_IDS_PRINT_TO_PDF), QString());
    auto* papers = new QComboBox;
    papers->setObjectName("paper");
    for (QPageSize::PageSizeId id : kPapers) papers->addItem(QPageSize::name(id), int(id));
    auto* portrait = new QRadioButton(text(AFX_IDS_PRINT_PORTRAIT));
    auto* landscape = new QRadioButton(text(AFX_IDS_PRINT_LANDSCAPE));
    portrait->setObjectName("portrait");
    landscape->setObjectName("landscape");

    // What the dialog shows first: the last setup, else the printer's defaults.
    const PrintSetup& last = LastSetup();
    const bool pdf =
        last.chosen ? last.pdf : m_printer->outputFormat() == QPrinter::PdfFormat || printers->count() == 1;
    const QString printer = last.chosen ? last.printer : QPrinterInfo::defaultPrinterName();
    // A remembered printer that is no longer listed gives -1 and falls back to the first item.
    const int at = pdf ? printers->count() - 1 : printers->findData(printer);
    printers->setCurrentIndex(at >= 0 ? at : 0);
    const int paper = papers->findData(int(m_printer->pageLayout().pageSize().id()));
    // A paper size not in kPapers falls back to index 1, which is A4.
    papers->setCurrentIndex(paper >= 0 ? paper : 1);
    (m_printer->pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);

    auto* printerBox = new QGroupBox(text(AFX_IDS_PRINT_PRINTER));
    auto* printerForm = new QFormLayout(printerBox);
    printerForm->addRow(text(AFX_IDS_PRINT_NAME), printers);
    auto* paperBox = new QGroupBox(text(AFX_IDS_PRINT_PAPER));
    auto* paperForm = new QFormLayout(paperBox);
    paperForm->addRow(text(AFX_IDS_PRINT_SIZE), papers);
    auto* orientationBox = new QGroupBox(text(AFX_IDS_PRINT_ORIENTATION));
    auto* orientationLayout = new QVBoxLayout(orientationBox);
    orientationLayout->addWidget(portrait);
    orientationLayout->addWidget(landscape);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QGridLayout(&dialog);
    layout->addWidget(printerBox, 0, 0, 1, 2);
    layout->addWidget(paperBox, 1, 0);
    layout->addWidget(orientationBox, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);

    // Nothing is stored on cancel; the choices are read from the widgets only after IDOK.
    if (AfxRunModalDialog(dialog, GetTemplateID()) != IDOK) return IDCANCEL;
    PrintSetup chosen;
    chosen.chosen = true;
    chosen.printer = printers->currentData().toString();
    chosen.pdf = chosen.printer.isEmpty();
    chosen.paper = QPageSize(QPageSize::PageSizeId(papers->currentData().toInt()));
    chosen.orientation = landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Only the process-wide setup changes, not this dialog's m_printer, so the choice applies to
    // print dialogs constructed later.
    LastSetup() = chosen;
    return IDOK;
}

CPrintDialog::~CPrintDialog() {
    // The DC was created over the sink, so it is released before the sink.
    m_dc.reset();
    m_sink.reset();
}

INT_PTR CPrintDialog::DoModal() {
    if (m_setupOnly) return DoSetupModal();
    QWidget* parent = nullptr;
    if (CWnd* main = AfxGetMainWnd()) parent = main->GetWidget();
    // Page limits are raised to at least 1 and put in order before they are handed to setMinMax.
    if (m_pd.nMinPage < 1) m_pd.nMinPage = 1;
    if (m_pd.nMaxPage < m_pd.nMinPage) m_pd.nMaxPage = m_pd.nMinPage;
    // Clears any earlier range on the printer, so the dialog starts with none entered.
    m_printer->setFromTo(0, 0);
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setMinMax(m_pd.nMinPage, m_pd.nMaxPage);
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintPageRange |
                                                       QAbstractPrintDialog::PrintShowPageSize |
                                                       QAbstractPrintDialog::PrintCollateCopies;
    // PD_NOSELECTION and PD_HIDEPRINTTOFILE remove the matching options; the other flags only
    // carry results.
    if (!(m_pd.Flags & PD_NOSELECTION)) options |= QAbstractPrintDialog::PrintCurrentPage;
    if (!(m_pd.Flags & PD_HIDEPRINTTOFILE)) options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    const int answer = AfxRunModalDialog(dialog, GetTemplateID());
    if (answer != IDOK) return answer;
    // The old range bits are cleared first, so an all-pages answer leaves neither bit set.
    m_pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION);
    switch (m_printer->printRange()) {
    case QPrinter::PageRange:
        m_pd.Flags |= PD_PAGENUMS;
        m_pd.nFromPage = WORD(std::max(m_printer->fromPage(), int(m_pd.nMinPage)));
        // Example: with limits 1..10, an entry of 0..15 becomes 1..10, and 5..3 becomes 5..5.
        m_pd.nToPage = WORD(std::min(std::max(m_printer->toPage(), int(m_pd.nFromPage)), int(m_pd.nMaxPage)));
        break;
    case QPrinter::CurrentPage:
    // Current page and selection both report as PD_SELECTION; the from and to pages keep their
    // earlier values.
    case QPrinter::Selection: m_pd.Flags |= PD_SELECTION; break;
    default:
        m_pd.nFromPage = m_pd.nMinPage;
        m_pd.nToPage = m_pd.nMaxPage;
        break;
    }
    // A copy count below 1 is stored as 1.
    m_pd.nCopies = WORD(std::max(1, m_printer->copyCount()));
    // GetPrinterDC returns a DC only after this point; a setup-only run or a cancel leaves
    // m_chosen false.
    m_chosen = true;
    return IDOK;
}

CDC* CPrintDialog::GetPrinterDC() {
    if (!m_chosen) return nullptr;
    // The sink and the DC are made once and reused by later calls; both live as long as the
    // dialog.
    if (!m_dc) {
        m_sink = std::make_unique<QtPrintSink>(*m_printer);
        m_dc = CreatePrinterDC(QtPrintSink::Describe(*m_printer), *m_sink);
    }
    return m_dc.get();
}
