// EpsPictureJobs: the Ghostscript jobs of EPS pictures that a drawer started
// without waiting for them. A drawer given a set (VrDviDrawer::SetPictureJobs)
// starts a picture's job here and leaves the picture pending; the owner moves
// the jobs on from its event loop (Step) and draws the page's pending pictures
// again once their jobs have ended, when the drawer finds the rendering in the
// picture cache. A job whose rendering the cache kept, or that was stopped at
// its deadline, leaves the set as it ends; one that failed, or whose rendering
// is too large for the cache, keeps its entry until the drawer takes it.
// Clearing the set, or destroying it, ends the jobs still running. One thread
// uses a set.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/String8.h"
#include "dvilib/EpsPictureOutputter.h"
#include "platform/ghostscript/GSChildJob.h"

class EpsPictureJobs {
public:
    struct Job {
        std::unique_ptr<EpsPictureOutputter> out;  // keeps the rendering
        std::unique_ptr<GSJob> job;
        size_t program = 0;  // the hash of the picture's PostScript
        int tag = 0;         // the owner's mark (a page)
    };

    EpsPictureJobs() = default;
    EpsPictureJobs(const EpsPictureJobs&) = delete;
    EpsPictureJobs& operator=(const EpsPictureJobs&) = delete;

    // The job kept under key, or null.
    Job* Find(const std::string& key);
    // Starts the job of a picture under key.
    Job* Start(const std::string& key, const std::vector<String8>& args, std::string_view input, size_t program,
               int timeoutMs);
    // Forgets the job under key (ending it when it runs).
    void Remove(const std::string& key);
    // Moves every running job on without waiting. A job that rendered its
    // picture puts it in the picture cache; one past its deadline marks its
    // picture as stopped; either leaves the set. The tags of the jobs that
    // ended are returned.
    std::vector<int> Step();
    // Jobs still running.
    size_t Running() const;
    size_t Count() const { return m_jobs.size(); }
    // Ends and forgets every job.
    void Clear() { m_jobs.clear(); }
    // Takes over the jobs of other with that tag (a drawer turning onto a
    // page prepared in other keeps the jobs already running for it).
    void Adopt(EpsPictureJobs& other, int tag);
    // The tag given to the jobs started from now on.
    void SetTag(int tag) { m_tag = tag; }

private:
    std::map<std::string, Job> m_jobs;
    int m_tag = 0;
};
