/*
 * Runs a Ghostscript job as a separate console process rather than in-process. GSChildJob's entry
 * points build a GSJob, call Step until it reports the end, and return its Result. The GSJob
 * constructor writes text input to a private temporary folder, starts the child with a BMP device
 * writing to standard output, and makes the pipes non-blocking. Each Step feeds streamed input to
 * stdin in chunks, passes stdout bytes to a GSBmpPageStream that hands pages to the outputter, and
 * turns stderr into lines for OnText. A termination request, IsDone, the deadline or a failed page
 * stream ends the job through Stop or EndNow, and Finish then releases what the child used.
 */
#include "platform/ghostscript/GSChildJob.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/ghostscript/GSBmpPageStream.h"
#include "platform/ghostscript/GSJobArgs.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFiles.h"
#include "platform/sys/TerminationRequest.h"

namespace {

// Only the first 64 KiB of the child's text is kept in the result; all of it still reaches the
// outputter line by line.
constexpr size_t kKeptText = 64 * 1024;
constexpr size_t kLongestLine = 64 * 1024;
// Run's step length and the longest single poll wait, so termination requests and IsDone are
// checked at least this often.
constexpr int kPollMs = 50;
// How long a step goes on taking output that keeps coming.
constexpr int kFlowMs = 4;
// The output pipe's size asked for (the system's limit for a user by default).
constexpr int kPipeBytes = 1 << 20;
// Streamed input goes to the child's stdin at most this many bytes at a time.
constexpr size_t kFeedChunk = 4096;

// Process-wide: the jobs started in the run, and the program every job runs
// (set once by the application).
std::atomic<unsigned long long> g_started{0};
std::mutex g_programLock;  // guards g_program
std::string g_program = kGSConsoleProgram;

// SIGPIPE blocked for the calling thread while it lives; one that a write
// raised meanwhile is taken back.
class PipeSignalBlock {
public:
    // Notes whether SIGPIPE was pending before the block, so the destructor takes back only one
    // raised while the block held.
    PipeSignalBlock() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~PipeSignalBlock() {
        sigset_t pending;
        sigpending(&pending);
        if (!m_wasPending && sigismember(&pending, SIGPIPE)) {
            struct timespec zero = {0, 0};
            // A zero timeout makes sigtimedwait take the pending signal without waiting; it is
            // retried only when interrupted.
            while (sigtimedwait(&m_set, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        // The old mask is restored only after the signal was taken, so it is never delivered.
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_set, m_old;
    bool m_wasPending = false;
};

} // namespace

namespace {

// The console program's command line for a job: the job's arguments with
// the display device replaced by a bitmap device on standard output, and
// the input as a file or on standard input (stream).
std::vector<std::string> ChildArgv(const GSJobArgs& a, bool stream, const std::string& inputFile) {
    std::vector<std::string> argv;
    {
        std::lock_guard<std::mutex> lock(g_programLock);
        argv.push_back(g_program);
    }
    // Only 1 bit per pixel selects the monochrome device; any other value, say 8, gets 24-bit
    // bmp16m output.
    const std::string device = a.bitsPerPixel == 1 ? "-sDEVICE=bmpmono" : "-sDEVICE=bmp16m";
    // Index 0 is skipped because g_program replaces the program name. DisplayFormat options are
    // dropped, and the display device is swapped only for bitmap jobs.
    for (size_t i = 1; i < a.argv.size(); ++i) {
        const std::string& arg = a.argv[i];
        if (arg.rfind("-dDisplayFormat=", 0) == 0) continue;
        argv.push_back(a.bitmapDevice && arg == "-sDEVICE=display" ? device : arg);
    }
    // Sending PostScript's own output to stderr leaves stdout carrying nothing but bitmap bytes.
    for (const char* extra : {"-dQUIET", "-dBATCH", "-dNOPAUSE", "-sstdout=%stderr"}) argv.push_back(extra);
    // Pages go to stdout, where Step reads them.
    if (a.bitmapDevice) argv.push_back("-sOutputFile=-");
    if (stream) {
        // The program is read from stdin, which Step feeds from m_streamed.
        argv.push_back("-");
    } else {
        argv.push_back("-f");
        argv.push_back(inputFile);
    }
    return argv;
}

} // namespace

// mkdtemp fills in the XXXXXX and creates the folder. Without a temp path, or when mkdtemp fails,
// m_path stays empty, and the GSJob constructor treats that as failure.
GSJobFolder::GSJobFolder() {
    const std::string base = sys::GetTempPath();
    if (base.empty()) return;
    std::string pattern = base + "gsjXXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
}

GSJobFolder::~GSJobFolder() {
    std::error_code ec;
    // With the error code overload, a failed removal throws nothing from the destructor.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

// The child's temporary files go into the job's own folder and are removed with it.
std::vector<std::pair<std::string, std::string>> GSJobFolder::Environment() const {
    return {{"TMPDIR", m_path}, {"TEMP", m_path}};
}

unsigned long long GSChildJob::Started() { return g_started.load(); }

void GSChildJob::SetProgram(const std::string& program) {
    std::lock_guard<std::mutex> lock(g_programLock);
    g_program = program.empty() ? std::string(kGSConsoleProgram) : program;
}

GSChildJob::Result GSChildJob::Run(GS* gs, const std::vector<String8>& args, std::string_view input,
                                   GS::PageOutputter* out, int timeoutMs) {
    return Run(gs, args, input, nullptr, false, out, timeoutMs);
}

GSChildJob::Result GSChildJob::RunFile(GS* gs, const std::vector<String8>& args, const char* file,
                                       GS::PageOutputter* out, int timeoutMs) {
    return Run(gs, args, {}, file ? file : "", false, out, timeoutMs);
}

GSChildJob::Result GSChildJob::StreamFile(GS* gs, const std::vector<String8>& args, const char* file,
                                          GS::PageOutputter* out, int timeoutMs, int stopGraceMs) {
    return Run(gs, args, {}, file ? file : "", true, out, timeoutMs, stopGraceMs);
}

GSChildJob::Result GSChildJob::Run(GS* gs, const std::vector<String8>& args, std::string_view input,
                                   const char* file, bool stream, GS::PageOutputter* out, int timeoutMs,
                                   int stopGraceMs) {
    GSJob job(gs, args, input, file, stream, out, timeoutMs, stopGraceMs);
    // Step returns false while the child runs; each call waits up to kPollMs.
    while (!job.Step(kPollMs)) {
    }
    return job.Result();
}

// ------------------------------------------------------------------ GSJob

void GSJob::Fail(const std::string& why) {
    m_result.end = GSChildJob::End::Failed;
    m_result.text = why;
    m_ended = true;
}

GSJob::GSJob(GS* gs, const std::vector<String8>& args, std::string_view input, const char* file, bool stream,
             GS::PageOutputter* out, int timeoutMs, int stopGraceMs)
    : m_gs(gs), m_out(out), m_stopGraceMs(stopGraceMs) {
    // A pending termination request ends the job as Stopped before any child is started.
    if (sys::TerminationRequested()) {
        m_result.end = GSChildJob::End::Stopped;
        m_ended = true;
        return;
    }
    GSJobArgs a;
    if (!gs || !out || !a.Build(args)) {
        Fail("no job");
        return;
    }
    m_folder = std::make_unique<GSJobFolder>();
    if (m_folder->Path().empty()) {
        Fail("no private temporary folder for the job");
        return;
    }
    std::string inputFile = file ? file : "";
    // Text input is written to job.ps, so the child always reads from a file, either by name or
    // through the stream.
    if (!file) {
        inputFile = m_folder->Path() + "/job.ps";
        std::ofstream f(inputFile, std::ios::binary);
        f.write(input.data(), std::streamsize(input.size()));
        if (!f.flush()) {
            Fail("the job's input cannot be written");
            return;
        }
    }
    // When streaming, the file is opened here and fed to stdin by Step rather than given to the
    // child by name.
    if (stream) {
        m_streamed.open(inputFile, std::ios::binary);
        if (!m_streamed) {
            Fail("the job's input cannot be read");
            return;
        }
    }

    const std::vector<std::string> argv = ChildArgv(a, stream, inputFile);
    sys::Process::Options options;
    options.argv = argv;
    options.stdinMode = stream ? sys::Process::Stream::Pipe : sys::Process::Stream::Null;
    options.stdoutMode = sys::Process::Stream::Pipe;
    options.stderrMode = sys::Process::Stream::Pipe;
    options.environment = m_folder->Environment();
    std::string why;
    if (!m_child.Start(options, &why)) {
        Fail("Ghostscript could not be started: " + why);
        return;
    }
    ++g_started;
    // Nothing waits on the pipes: each step takes what is there. A page of
    // some megabytes passes through the output pipe in few steps.
    for (int fd : {m_child.StdinFd(), m_child.StdoutFd(), m_child.StderrFd()})
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The result is not checked: if the larger pipe is refused, the default size stays. A larger
    // pipe holds more of a page between steps before the child blocks writing.
    fcntl(m_child.StdoutFd(), F_SETPIPE_SZ, kPipeBytes);
    m_pages = std::make_unique<GSBmpPageStream>(gs, out, a.bitsPerPixel);
    // A negative timeout becomes 0, so the deadline is now and the first Step ends the job as
    // TimedOut unless a stop is seen first.
    m_deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    m_outOpen = m_errOpen = true;
    m_inOpen = stream;
}

GSJob::~GSJob() {
    if (!m_ended) Cancel();
}

void GSJob::Cancel() {
    if (m_ended) return;
    EndNow(GSChildJob::End::Stopped);
}

// The child is killed and waited for before the end is recorded and its resources released.
void GSJob::EndNow(GSChildJob::End end) {
    m_child.Kill();
    m_child.Wait();
    m_result.end = end;
    Finish();
}

void GSJob::Finish() {
    // A last line without a newline is delivered here so it is not lost.
    if (!m_line.empty()) m_out->OnText(m_gs, m_line.data(), int(m_line.size()));
    m_line.clear();
    m_ended = true;
    // The child is reaped: what it used goes now, though the job's result
    // may be kept a while longer.
    m_pages.reset();
    m_streamed.close();
    m_pending = std::string();
    m_folder.reset();
}

// Without streamed input the child is killed at once. Otherwise stdin is closed so the child
// reaches the end of its program, and the deadline shrinks to at most stopGraceMs from now. Past
// that deadline Step kills the child and records m_stoppedAs. The return value is true only when
// the job has ended.
bool GSJob::Stop(GSChildJob::End end) {
    if (!m_inOpen) {
        EndNow(end);
        return true;
    }
    m_child.CloseStdin();
    m_inOpen = false;
    m_stopping = true;
    m_stoppedAs = end;
    m_deadline = std::min(m_deadline, Clock::now() + std::chrono::milliseconds(m_stopGraceMs));
    return false;
}

// A line ends at a newline or at kLongestLine bytes. For example, 70000 bytes without a newline
// give one 65536-byte OnText call, and 4464 bytes wait in m_line.
void GSJob::Text(const char* s, size_t n) {
    if (m_result.text.size() < kKeptText)
        m_result.text.append(s, std::min(n, kKeptText - m_result.text.size()));
    for (size_t i = 0; i < n; ++i) {
        m_line += s[i];
        if (s[i] == '\n' || m_line.size() >= kLongestLine) {
            m_out->OnText(m_gs, m_line.data(), int(m_line.size()));
            m_line.clear();
        }
    }
}

bool GSJob::Step(int waitMs) {
    using End = GSChildJob::End;
    if (m_ended) return true;
    // A child that stops reading must not end this process with SIGPIPE.
    PipeSignalBlock pipeBlock;
    const auto stepEnd = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    // Output still flowing is taken on for a little while, waited for or not.
    const auto flowEnd = Clock::now() + std::chrono::milliseconds(kFlowMs);
    bool flowing = false;
    // first guarantees one pass even when waitMs is 0.
    for (bool first = true;; first = false) {
        // Once stopping, these checks are skipped so Stop runs only once; the job then runs until
        // the child exits or the shortened deadline passes.
        if (!m_stopping) {
            if (sys::TerminationRequested() && Stop(End::Stopped)) return true;
            if (!m_stopping && m_out->IsDone(m_gs) && Stop(End::Done)) return true;
        }
        const auto now = Clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - now).count();
        if (left <= 0) {
            EndNow(m_stopping ? m_stoppedAs : End::TimedOut);
            return true;
        }
        // The loop ends only when both outputs have reached end of file; stdin may still be open.
        if (!m_outOpen && !m_errOpen) break;
        const auto stepLeft = std::chrono::duration_cast<std::chrono::milliseconds>(stepEnd - now).count();
        // After the first pass the step returns when its time is up. While stdout keeps giving
        // data, a step shorter than kFlowMs is stretched to kFlowMs; for example, Step(0) keeps
        // reading for up to 4 ms.
        if (!first && stepLeft <= 0 && !(flowing && now < flowEnd)) return false;
        flowing = false;
        // A new chunk is read only after the last one is fully written. An empty read means end of
        // file, so stdin is closed.
        if (m_inOpen && m_pendingAt == m_pending.size()) {
            m_pending.resize(kFeedChunk);
            m_streamed.read(m_pending.data(), std::streamsize(m_pending.size()));
            m_pending.resize(size_t(m_streamed.gcount()));
            m_pendingAt = 0;
            if (m_pending.empty()) {
                m_child.CloseStdin();
                m_inOpen = false;
            }
        }
        // A negative fd makes poll ignore that entry, so closed streams are not watched.
        struct pollfd fds[3] = {{m_outOpen ? m_child.StdoutFd() : -1, POLLIN, 0},
                                {m_errOpen ? m_child.StderrFd() : -1, POLLIN, 0},
                                {m_inOpen ? m_child.StdinFd() : -1, POLLOUT, 0}};
        // The wait never passes kPollMs, the deadline or the step end. A timeout or poll error
        // goes back to the top, where the stop checks and the deadline run again.
        if (poll(fds, 3, int(std::clamp<long long>(std::min(left, stepLeft), 0, kPollMs))) <= 0) continue;
        char buf[65536];
        bool broken = false;
        // Everything there is: a page of several megabytes arrives in one step.
        while (m_outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const long n = m_child.ReadStdout(buf, sizeof buf);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            flowing = n > 0;
            if (n <= 0) m_outOpen = false;
            else if (!m_pages->Add(buf, size_t(n))) broken = true;
            if (broken || n < long(sizeof buf)) break;
        }
        while (m_errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const long n = m_child.ReadStderr(buf, sizeof buf);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            if (n <= 0) m_errOpen = false;
            else Text(buf, size_t(n));
            if (n < long(sizeof buf)) break;
        }
        if (m_inOpen && (fds[2].revents & (POLLOUT | POLLHUP | POLLERR))) {
            // A partial write only advances m_pendingAt. With SIGPIPE blocked, a closed reader
            // gives an error here instead of ending the process.
            const ssize_t n = write(m_child.StdinFd(), m_pending.data() + m_pendingAt, m_pending.size() - m_pendingAt);
            if (n > 0) {
                m_pendingAt += size_t(n);
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                m_child.CloseStdin();  // the child has stopped reading
                m_inOpen = false;
            }
        }
        // A page stream that refused its bytes ends the job as Failed, after this pass's stdin
        // write.
        if (broken) {
            EndNow(End::Failed);
            return true;
        }
    }
    // Both outputs are closed: the child is ending.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    const auto stepLeft = std::chrono::duration_cast<std::chrono::milliseconds>(stepEnd - Clock::now()).count();
    // The wait for exit is bounded by both the step and the deadline. If the step ran out first,
    // the next Step waits again; otherwise the deadline has passed and the child is killed.
    if (!m_child.Wait(uint32_t(std::max<long long>(0, std::min(left, stepLeft))))) {
        if (stepLeft < left) return false;  // looked at again at the next step
        EndNow(m_stopping ? m_stoppedAs : End::TimedOut);
        return true;
    }
    // A stop keeps its own end even when the child exits cleanly. Otherwise exit code 0 means Done
    // and anything else means Failed.
    m_result.end = m_stopping ? m_stoppedAs : m_child.ExitCode() == 0 ? End::Done : End::Failed;
    Finish();
    return true;
}
