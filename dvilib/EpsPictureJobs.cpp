/*
 * Tracks Ghostscript jobs for EPS pictures in a map keyed by picture key, each job paired with the
 * outputter that receives its page. Start creates a job under the current tag. Step polls every
 * job once without blocking and returns the tags of the jobs that ended in that call. Step hands
 * each outcome to the process-wide picture cache, and it drops a job from the map only when the
 * cache now holds that outcome. Adopt moves jobs between two sets by tag.
 */
#include "dvilib/EpsPictureJobs.h"

#include <iterator>
#include <utility>

#include "dvilib/EpsPictureCache.h"
#include "platform/ghostscript/GS.h"

EpsPictureJobs::Job* EpsPictureJobs::Find(const std::string& key) {
    const auto it = m_jobs.find(key);
    return it == m_jobs.end() ? nullptr : &it->second;
}

EpsPictureJobs::Job* EpsPictureJobs::Start(const std::string& key, const std::vector<String8>& args,
                                           std::string_view input, size_t program, int timeoutMs) {
    // operator[] reuses an existing entry under the key, so starting again replaces that entry's
    // outputter and job.
    Job& j = m_jobs[key];
    j.program = program;
    j.tag = m_tag;
    // The outputter only keeps the page: the drawer draws it from the cache.
    j.out = std::make_unique<EpsPictureOutputter>(nullptr, nullptr, 0, 0, 24, nullptr);
    j.job = std::make_unique<GSJob>(GetGS(), args, input, nullptr, false, j.out.get(), timeoutMs);
    return &j;
}

void EpsPictureJobs::Remove(const std::string& key) { m_jobs.erase(key); }

std::vector<int> EpsPictureJobs::Step() {
    std::vector<int> ended;
    EpsPictureCache& cache = EpsPictureCache::Get();
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        Job& j = it->second;
        // A job that had already ended is skipped, so each job's tag is returned by only one Step.
        // The tag comes from the call in which its Step(0) reports the end.
        if (j.job->Ended() || !j.job->Step(0)) {
            ++it;
            continue;
        }
        ended.push_back(j.tag);
        // A job whose outcome the drawer finds elsewhere goes now: its
        // rendering kept by the cache, or its program marked as stopped.
        bool taken = false;
        const GSChildJob::End end = j.job->Result().end;
        if (end == GSChildJob::End::TimedOut) {
            cache.MarkStopped(j.program);
            taken = true;
        } else if (end != GSChildJob::End::Stopped && j.out->Rendering()) {
            taken = cache.Put(it->first, j.out->Rendering());
        }
        // A job that failed or was stopped, or whose rendering the cache refused, stays in the map
        // for the drawer to find with Find.
        it = taken ? m_jobs.erase(it) : std::next(it);
    }
    return ended;
}

size_t EpsPictureJobs::Running() const {
    size_t n = 0;
    for (const auto& [key, j] : m_jobs) n += !j.job->Ended();
    return n;
}

void EpsPictureJobs::Adopt(EpsPictureJobs& other, int tag) {
    for (auto it = other.m_jobs.begin(); it != other.m_jobs.end();) {
        if (it->second.tag != tag) {
            ++it;
            continue;
        }
        it->second.tag = m_tag;
        // Adopted jobs take this set's current tag. If this set already holds the key, try_emplace
        // leaves its job in place, and other's entry is erased and destroyed.
        m_jobs.try_emplace(it->first, std::move(it->second));
        it = other.m_jobs.erase(it);
    }
}
