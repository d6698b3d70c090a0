#include "link/operation_queue.h"

#include <utility>

namespace zent::link {

OperationQueue::Request* OperationQueue::waiting_of(Kind kind) {
    if (kind == Kind::Other) return nullptr;
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        if (it->kind == kind) return &*it;
        if (it->kind == Kind::Other) return nullptr;  // the user's order around it counts
    }
    return nullptr;
}

void OperationQueue::set_busy(bool busy) {
    busy_ = busy;
    if (busy_changed_) busy_changed_(busy);
}

void OperationQueue::run(std::function<void()> op, Kind kind) {
    if (busy_) {
        if (Request* same = waiting_of(kind))
            same->op = std::move(op);  // the later request carries the latest state
        else
            pending_.push_back({kind, std::move(op)});
        return;
    }
    set_busy(true);
    // The line stays ours until every request made meanwhile has run; an
    // operation that throws still frees it.
    struct Release {
        OperationQueue& q;
        ~Release() {
            q.pending_.clear();
            q.set_busy(false);
        }
    } release{*this};
    op();
    while (!pending_.empty()) {
        Request next = std::move(pending_.front());
        pending_.pop_front();
        next.op();
    }
}

}  // namespace zent::link
