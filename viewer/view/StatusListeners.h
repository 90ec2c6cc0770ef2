// StatusListeners: what follows the page view's status: the scroll bars,
// the thumbnails, the toolbar's buttons and boxes, the frame's command
// states. The view's SetStatus, the status's only writer, hands each change
// to them in the order they were added; so does a new page count.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "viewer/view/StatusChange.h"

class StatusListeners {
public:
    // old: the status before the change; the view's status is the new one.
    using Listener = std::function<void(const ViewStatus& old, const StatusChange& change)>;

    void Add(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void Announce(const ViewStatus& old, const StatusChange& change) const {
        for (const Listener& l : m_listeners) l(old, change);
    }

private:
    std::vector<Listener> m_listeners;
};
