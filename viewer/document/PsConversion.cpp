#include "viewer/document/PsConversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/ghostscript/GSChildJob.h"
#include "platform/ghostscript/GSJobArgs.h"
#include "platform/ui/StringTable.h"
#include "viewer/res/DocStrings.h"

namespace {

// How long joining the converted pages may take.
constexpr int kJoinTimeLimitMs = 10 * 60 * 1000;
constexpr size_t kLongestLine = 4096;
constexpr size_t kKeptMessages = 2048;

// Opens the PDF, writes the range line that running it would write, and
// closes it again without interpreting a single page.
constexpr const char kCountOperation[] =
    "(r) file runpdfbegin (Processing pages 1 through ) print pdfpagecount =only (.\\n) print flush runpdfend";

std::string PageFile(const std::string& folder, int page) { return folder + "/p" + std::to_string(page) + ".pdf"; }

// The converter's outputter: the job's text kept for an error message, and
// the pages the converter has finished. Page n is written to its own file,
// which the converter closes before it opens the file of page n + 1: a page
// is done once the next page's file exists, or the job has ended. A page
// that takes longer than the limit ends the job.
class ConversionOutputter : public PsInfoOutputter {
public:
    ConversionOutputter(const std::atomic<int>* stop, std::string folder, const PsPagesConverted& converted,
                        int pageTimeLimitMs)
        : PsInfoOutputter(stop), m_folder(std::move(folder)), m_converted(converted),
          m_pageTimeLimit(pageTimeLimitMs) {}

    void OnText(GS* gs, const char* text, int length) override {
        PsInfoOutputter::OnText(gs, text, length);
        if (m_messages.size() < kKeptMessages) m_messages.append(text, size_t(length));
    }
    // A page that does not end ends a conversion (the stop flag ends it in
    // RunJob).
    int IsDone(GS*) override {
        Scan(false);
        if (!m_cut && Clock::now() - m_pageStart > m_pageTimeLimit)
            m_cut = true;
        return m_cut ? 1 : 0;
    }
    // Takes the pages finished so far; at the end of a job that ran to its
    // end, the last page too.
    void Scan(bool ended) {
        const size_t before = m_files.size();
        struct stat st;
        for (;;) {
            const std::string next = PageFile(m_folder, int(m_files.size()) + 2);
            const std::string file = PageFile(m_folder, int(m_files.size()) + 1);
            const bool nextStarted = stat(next.c_str(), &st) == 0;
            if (!nextStarted && !(ended && stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0))
                break;
            m_files.push_back(file);
            m_pageStart = Clock::now();
            if (!nextStarted) break;
        }
        if (m_files.size() != before && m_converted) m_converted(m_files);
    }

    std::string m_messages;
    std::vector<std::string> m_files;  // of the pages done
    bool m_cut = false;                // a page did not end in time

private:
    using Clock = std::chrono::steady_clock;
    std::string m_folder;
    const PsPagesConverted& m_converted;
    const std::chrono::milliseconds m_pageTimeLimit;
    Clock::time_point m_pageStart = Clock::now();
};

// A job that runs to its end, or until the stop flag (see RunJob).
class StoppableOutputter : public PsInfoOutputter {
public:
    using PsInfoOutputter::PsInfoOutputter;
    int IsDone(GS*) override { return 0; }
};

// How often a running job is looked at for the stop flag.
constexpr int kStopPollMs = 50;

// Runs a job to its end. The stop flag ends it at once, its child killed and
// reaped: a stopped conversion keeps nothing of what it wrote, so it gives
// Ghostscript no grace, and the thread that waits for the worker (the UI
// thread's Stop) waits for no more than the kill.
GSChildJob::Result RunJob(GSJob& job, const std::atomic<int>* stop) {
    for (;;) {
        if (stop && stop->load()) {
            job.Cancel();
            break;
        }
        if (job.Step(kStopPollMs)) break;
    }
    return job.Result();
}

// True when the file holds the text anywhere.
bool FileHas(const char* path, std::string_view text) {
    std::ifstream in(path, std::ios::binary);
    std::string window;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        window.append(buf, size_t(in.gcount()));
        if (window.find(text) != std::string::npos) return true;
        window.erase(0, window.size() - std::min(window.size(), text.size() - 1));
    }
    return false;
}

// Ghostscript's messages, for a failure.
std::string Messages(const ConversionOutputter& out, const GSChildJob::Result& r) {
    return out.m_messages.empty() ? r.text : out.m_messages;
}

// One PDF of the given one-page PDFs, in order; false when it failed or was
// stopped.
bool JoinPages(const std::vector<std::string>& files, const char* pdfFile, const std::atomic<int>* stop,
               std::string* messages) {
    std::vector<String8> args = PdfWriteJobArgs(pdfFile);
    // Quiet before the first file: the job writes nothing but its output.
    args.emplace_back("-dQUIET");
    args.emplace_back("-sstdout=%stderr");
    for (size_t i = 0; i + 1 < files.size(); ++i) args.emplace_back(files[i].c_str());
    GS::PageOutputter out;
    GSJob job(GetGS(), args, {}, files.back().c_str(), false, &out, kJoinTimeLimitMs);
    const GSChildJob::Result r = RunJob(job, stop);
    if (r.end != GSChildJob::End::Done) *messages = r.text;
    return r.end == GSChildJob::End::Done;
}

}  // namespace

int ParseThroughCount(const std::string& line) {
    static const char kWord[] = "through ";
    const size_t n = sizeof kWord - 1;
    for (size_t at = 0; at + n <= line.size(); ++at) {
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(line[at + k])) == kWord[k]) ++k;
        if (k < n) continue;
        size_t p = at + n;
        long long value = 0;
        size_t digits = 0;
        while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) {
            if (value < INT_MAX) value = value * 10 + (line[p] - '0');
            ++p;
            ++digits;
        }
        if (digits == 0) return -1;
        return value > INT_MAX ? INT_MAX : int(value);
    }
    return -1;
}

void PsInfoOutputter::ParseLine(const std::string& line) {
    if (m_pageCount >= 0) return;
    const int count = ParseThroughCount(line);
    if (count >= 0) m_pageCount = count;
}

void PsInfoOutputter::OnText(GS*, const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            ParseLine(m_line);
            m_line.clear();
        } else if (m_line.size() < kLongestLine) {
            m_line += c;
        }
    }
}

void PsInfoOutputter::Finish() {
    ParseLine(m_line);
    m_line.clear();
}

int PsInfoOutputter::IsDone(GS*) { return m_pageCount > 0 || Stopped() ? 1 : 0; }

std::vector<String8> PdfWriteJobArgs(const char* outputFile) {
    GSCommandLine line("gswin.exe");
    line.Add("-dCompatibilityLevel#1.2").Safer().Add("-dNOPAUSE").Add("-dBATCH").Add("-sDEVICE#pdfwrite");
    line.DefineString("OutputFile", outputFile, '#').Add("-dCompatibilityLevel#1.2");
    return line.Args();
}

std::vector<String8> PageCountJobArgs(const char* libPath) {
    GSCommandLine line("gswin.exe");
    // The wrapper drops an -I without a path, so Ghostscript keeps its own.
    line.Library(libPath).Add("-dNODISPLAY").Safer();
    line.Add("-dNOPLATFONTS").Add("-dNOPAUSE").Add("-dBATCH").Add("-dNOFONTMAP");
    return line.Args();
}

PsJobResult ConvertPostScriptToPdf(const char* psFile, const char* pdfFile, const std::atomic<int>* stop,
                                   std::string* error, const GSJobFolder* pageFolder,
                                   const PsPagesConverted& converted, const PsConversionLimits& limits) {
    const int pageTimeLimitMs = limits.pageMs;
    const int stopGraceMs = limits.stopGraceMs.value_or(GSChildJob::kStopGraceMs);
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return PsJobResult::Failed;
    };
    if (!std::ifstream(psFile ? psFile : "", std::ios::binary)) return fail(AfxLoadString(IDS_PS_FILE_UNREADABLE).str());
    if (stop && stop->load()) return PsJobResult::Stopped;
    GSJobFolder ownFolder;
    const GSJobFolder& folder = pageFolder ? *pageFolder : ownFolder;
    if (folder.Path().empty()) return fail(AfxLoadString(IDS_PS_NO_TEMP_FOLDER).str());
    // The converter writes each page to a file of its own: "%d" in the name
    // numbers them from 1 ("%%" is a percent sign of the folder's name).
    std::string pattern;
    for (const char c : folder.Path()) pattern += c == '%' ? std::string("%%") : std::string(1, c);
    pattern += "/p%d.pdf";
    // PostScript is a program that may never end: it runs in a child
    // process, fed in pieces; a stop ends it at once.
    ConversionOutputter out(stop, folder.Path(), converted, pageTimeLimitMs);
    const auto started = std::chrono::steady_clock::now();
    GSJob job(GetGS(), PdfWriteJobArgs(pattern.c_str()), {}, psFile, true, &out, INT_MAX, stopGraceMs);
    const GSChildJob::Result r = RunJob(job, stop);
    const auto took = std::chrono::steady_clock::now() - started;
    if (out.Stopped() || r.end == GSChildJob::End::Stopped) return PsJobResult::Stopped;
    const bool ranToItsEnd = !out.m_cut && r.end == GSChildJob::End::Done;
    out.Scan(ranToItsEnd);
    const int pages = int(out.m_files.size());
    std::string why;
    if (out.m_cut) {
        CString text;
        text.Format(AfxLoadString(IDS_PS_CONVERSION_PAGE_CUT), pages + 1, (pageTimeLimitMs + 999) / 1000);
        why = text.c_str();
    } else if (r.end != GSChildJob::End::Done) {
        CString text;
        if (pages == 0) text = AfxLoadString(IDS_PS_NOT_CONVERTED);
        else text.Format(AfxLoadString(IDS_PS_PAGE_NOT_CONVERTED), pages + 1);
        why = text.str() + "\n" + Messages(out, r);
    } else if (pages == 0) {
        return fail(AfxLoadString(IDS_PS_NO_PAGES).str() + "\n" + Messages(out, r));
    }
    if (pages == 0) return fail(why);
    // Links and destinations between pages (pdfmark) are lost when the pages
    // are written apart: a document that has them is converted again in one
    // piece, its pages known to end by now.
    if (why.empty() && FileHas(psFile, "pdfmark")) {
        StoppableOutputter whole(stop);
        const long long limit =
            std::chrono::duration_cast<std::chrono::milliseconds>(took).count() * 4 + pageTimeLimitMs;
        GSJob wholeJob(GetGS(), PdfWriteJobArgs(pdfFile), {}, psFile, true, &whole,
                       int(std::min<long long>(limit, INT_MAX)), stopGraceMs);
        const GSChildJob::Result w = RunJob(wholeJob, stop);
        if (whole.Stopped() || w.end == GSChildJob::End::Stopped) return PsJobResult::Stopped;
        if (w.end == GSChildJob::End::Done) return PsJobResult::Done;
    }
    std::string messages;
    const bool joined = JoinPages(out.m_files, pdfFile, stop, &messages);
    if (out.Stopped()) return PsJobResult::Stopped;
    if (!joined) return fail(AfxLoadString(IDS_PS_PAGES_NOT_JOINED).str() + "\n" + messages);
    if (why.empty()) return PsJobResult::Done;
    if (error) *error = why;
    return PsJobResult::Cut;
}

PsJobResult CountPdfPages(const char* pdfFile, const std::atomic<int>* stop, int* count) {
    *count = 1;
    GS* gs = GetGS();
    PsInfoOutputter out(stop);
    if (!gs->StartGSJob(PageCountJobArgs(gs->GetRastinPath()), &out)) return PsJobResult::Failed;
    gs->ProcessPSFile(pdfFile, kCountOperation);
    gs->EndGSJob();
    out.Finish();
    if (out.Stopped()) return PsJobResult::Stopped;
    *count = out.m_pageCount < 1 ? 1 : out.m_pageCount;
    return PsJobResult::Done;
}
