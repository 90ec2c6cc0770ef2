// Ghostscript jobs run by the console program in a child process of their
// own, for PostScript that may never end (a picture is a program: "{ } loop"
// is a valid EPS). The job ends at its deadline, when its outputter reports
// IsDone, or when a termination signal arrives; a crash takes only the child.
// The child's temporary folder is a private one made for the job and removed
// after it, so the job can write nothing but that folder and its own output.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/String8.h"
#include "platform/ghostscript/GS.h"
#include "platform/ghostscript/GSBmpPageStream.h"
#include "platform/sys/Process.h"

// A private folder (mode 0700, an unguessable name in the private temporary
// folder) for one Ghostscript child process, removed with everything in it
// at the end. Ghostscript lets jobs write, rename and delete in its temporary
// folder: the child's is this one.
class GSJobFolder {
public:
    GSJobFolder();
    ~GSJobFolder();
    GSJobFolder(const GSJobFolder&) = delete;
    GSJobFolder& operator=(const GSJobFolder&) = delete;
    const std::string& Path() const { return m_path; } // "" when it could not be made
    // The child's environment entries that name it as the temporary folder.
    std::vector<std::pair<std::string, std::string>> Environment() const;

private:
    std::string m_path;
};

struct GSChildJob {
    enum class End {
        Done,     // ran to its end, or its outputter was done
        Failed,   // did not start, or Ghostscript ended with an error
        TimedOut, // stopped at the deadline
        Stopped,  // stopped by a termination signal
    };
    struct Result {
        End end = End::Failed;
        std::string text; // Ghostscript's messages (the first 64 KiB), or why it did not start
    };

    // How long a streamed job may take to finish after a stop ended its
    // input, unless the caller says.
    static constexpr int kStopGraceMs = 5000;

    // The program run; a name is searched on PATH.
    static void SetProgram(const std::string& program);
    // How many child processes the process has started so far.
    static unsigned long long Started();

    // Runs `input` (PostScript) as a job of `args` (as GS::StartGSJob takes
    // them: the program name first, -sDEVICE=mswindll for pages as bitmaps,
    // which reach out->OnPage through GS::DeliverPage on the calling thread;
    // -dSAFER always). Text goes to out->OnText in whole lines. Waits at most
    // timeoutMs milliseconds.
    static Result Run(GS* gs, const std::vector<String8>& args, std::string_view input, GS::PageOutputter* out,
                      int timeoutMs);
    // The same with the PostScript or PDF file given (read by the child).
    static Result RunFile(GS* gs, const std::vector<String8>& args, const char* file, GS::PageOutputter* out,
                          int timeoutMs);
    // The same with the PostScript file fed to the child's input in pieces.
    // A stop (IsDone or a termination signal) ends the input, so that the
    // job finishes what it has read (a converter closes its output); a job
    // still running stopGraceMs later is ended.
    static Result StreamFile(GS* gs, const std::vector<String8>& args, const char* file, GS::PageOutputter* out,
                             int timeoutMs, int stopGraceMs = kStopGraceMs);

private:
    static Result Run(GS* gs, const std::vector<String8>& args, std::string_view input, const char* file,
                      bool stream, GS::PageOutputter* out, int timeoutMs, int stopGraceMs = kStopGraceMs);
};

// GSJob: one Ghostscript child job that the caller advances. It is started
// at once and then moved on by Step, which takes what the child wrote, feeds
// its input and ends it at its deadline, when its outputter reports IsDone or
// when a termination signal arrives. A thread that must not wait (the UI
// thread) calls Step(0) from its event loop; GSChildJob::Run steps one job to
// its end. Destroying a job that is still running kills and reaps the child.
// A job that has ended keeps only its result: its private folder and buffers
// are gone.
class GSJob {
public:
    // The job of GSChildJob::Run (file null: input is the PostScript),
    // RunFile (file given) or StreamFile (stream true). A job that cannot
    // start has ended, Failed. A stop gives the job stopGraceMs to finish.
    GSJob(GS* gs, const std::vector<String8>& args, std::string_view input, const char* file, bool stream,
          GS::PageOutputter* out, int timeoutMs, int stopGraceMs = GSChildJob::kStopGraceMs);
    ~GSJob();
    GSJob(const GSJob&) = delete;
    GSJob& operator=(const GSJob&) = delete;

    // Moves the job on, waiting at most waitMs for the child; true once the
    // job has ended (then Result holds how).
    bool Step(int waitMs);
    bool Ended() const { return m_ended; }
    const GSChildJob::Result& Result() const { return m_result; }
    // Ends a running job now: the child is killed and reaped; its end is
    // Stopped.
    void Cancel();

private:
    using Clock = std::chrono::steady_clock;
    void Fail(const std::string& why);
    void EndNow(GSChildJob::End end);
    // A stop asked for; true when the job has ended.
    bool Stop(GSChildJob::End end);
    void Text(const char* s, size_t n);
    void Finish();

    GS* m_gs;
    GS::PageOutputter* m_out;
    GSChildJob::Result m_result;
    bool m_ended = false;
    std::unique_ptr<GSJobFolder> m_folder;
    std::unique_ptr<GSBmpPageStream> m_pages;
    sys::Process m_child;
    std::ifstream m_streamed;
    std::string m_line;
    Clock::time_point m_deadline;
    int m_stopGraceMs;
    bool m_outOpen = false, m_errOpen = false, m_inOpen = false;
    std::string m_pending;  // read from the file, not yet taken by the child
    size_t m_pendingAt = 0;
    // A streamed job asked to stop gets the end of its input first, so that
    // it finishes its output; the end it will have.
    bool m_stopping = false;
    GSChildJob::End m_stoppedAs = GSChildJob::End::Done;
};
