/*
 * Keeps EPS renderings in one process-wide, byte-bounded least-recently-used store. A list holds
 * the entries, most recently used first, and a map from key to list position makes lookup direct.
 * Every public method takes the one mutex, and TrimLocked runs only with that mutex already held.
 * The list, the map and m_bytes change together under the lock. Beside the renderings, the same
 * lock guards a table of stopped programs, which Clear leaves untouched.
 */
#include "dvilib/EpsPictureCache.h"

#include <utility>

EpsPictureCache& EpsPictureCache::Get() {
    // A function-local static is built once, on the first call, and the language makes that
    // start-up safe across threads.
    static EpsPictureCache cache;
    return cache;
}

std::shared_ptr<const EpsPictureCache::Rendering> EpsPictureCache::Find(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_index.find(key);
    if (it == m_index.end()) return nullptr;
    // Splicing moves the found node to the front without copying it, so the map's iterator to it
    // stays valid. The returned shared pointer keeps the rendering alive even if it is evicted
    // later.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->rendering;
}

bool EpsPictureCache::Put(const std::string& key, std::shared_ptr<const Rendering> rendering) {
    if (!rendering) return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // An older rendering under the same key is dropped before the size check, so a too-large
    // replacement still removes it.
    if (const auto it = m_index.find(key); it != m_index.end()) {
        m_bytes -= it->second->rendering->Bytes();
        m_entries.erase(it->second);
        m_index.erase(it);
    }
    // This size test guarantees that the trim below never evicts the entry just added. That entry
    // alone fits, so the loop stops before reaching it.
    if (rendering->Bytes() > m_limit) return false;
    m_bytes += rendering->Bytes();
    m_entries.push_front(Entry{key, std::move(rendering)});
    m_index.emplace(key, m_entries.begin());
    TrimLocked();
    return true;
}

void EpsPictureCache::TrimLocked() {
    // Entries are evicted from the back, the least recently used end. A limit of 0 empties the
    // cache, since every entry counts at least sizeof(Rendering).
    while (m_bytes > m_limit && !m_entries.empty()) {
        const Entry& last = m_entries.back();
        m_bytes -= last.rendering->Bytes();
        m_index.erase(last.key);
        m_entries.pop_back();
    }
}

void EpsPictureCache::SetLimit(size_t bytes) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_limit = bytes;
    TrimLocked();
}

size_t EpsPictureCache::Limit() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_limit;
}

size_t EpsPictureCache::Bytes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
}

size_t EpsPictureCache::Count() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
}

void EpsPictureCache::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.clear();
    m_index.clear();
    m_bytes = 0;
}

void EpsPictureCache::MarkStopped(size_t program) {
    std::lock_guard<std::mutex> lock(m_lock);
    // emplace leaves an existing entry alone, so a program already told stays told.
    m_stopped.emplace(program, false);
}

int EpsPictureCache::TakeStopped(size_t program) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_stopped.find(program);
    if (it == m_stopped.end()) return 0;
    if (it->second) return 2;
    it->second = true;
    return 1;
}
