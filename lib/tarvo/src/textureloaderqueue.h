// The background loader's queue discipline, kept apart from its threads: `queue` holds the waiting
// items and `streams` the contents read so far, stream i belonging to queue[i], so the read items
// always form the front of `queue`.
#pragma once

#include "yktypes/containers.h"

namespace tarvo {

// Moves a queued item forward: a read one (with its stream) to the front, where it is decoded next;
// an unread one to the head of the unread part, where it is read next. False when not queued.
template <typename Item, typename Stream>
bool moveForward(yarray<Item>& queue, yarray<Stream>& streams, const Item& item) {
    const int i = queue.indexOf(item);
    if (i < 0)
        return false;
    const int n = static_cast<int>(streams.size());
    if (i < n && i > 0) {
        queue.erase(queue.begin() + i);
        queue.insert(queue.begin(), item);
        Stream stream = streams[i];
        streams.erase(streams.begin() + i);
        streams.insert(streams.begin(), stream);
    } else if (i > n) {
        queue.erase(queue.begin() + i);
        queue.insert(queue.begin() + n, item);
    }
    return true;
}

// Files the stream read for `item` (which may have moved while it was read): when it was moved into
// the read part the stream goes to its position; otherwise the item goes back to the head of the
// unread part and the stream after the others. False when the item is no longer queued.
template <typename Item, typename Stream>
bool placeRead(yarray<Item>& queue, yarray<Stream>& streams, const Item& item, const Stream& stream) {
    const int i = queue.indexOf(item);
    if (i < 0)
        return false;
    const int n = static_cast<int>(streams.size());
    if (i < n) {
        streams.insert(streams.begin() + i, stream);
    } else {
        if (i > n) {
            queue.erase(queue.begin() + i);
            queue.insert(queue.begin() + n, item);
        }
        streams.push_back(stream);
    }
    return true;
}

}  // namespace tarvo
