// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one answer to "is anything acting on an account now": what the flow on screen marks itself
// (a run, a batch, an identity being read) and what the app's owners hold while they act (a run
// over several shops, shops collected or guarded out of sight, a guard turn). The switch of shops,
// the schedule, the guard and 立即获取 ask here and nowhere else.
#include <array>
#include <cstddef>

namespace quelbrin {

struct FlowState;

enum class Doing { nothing, collecting, rating, readingIdentity, guarding };

class Activity {
public:
    explicit Activity(const FlowState& shown) : shown_(shown) {}
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    // What acts now; a batch before a run before an identity read before a guard turn, as the
    // seller is told the one that matters most.
    Doing now() const;
    bool busy() const { return now() != Doing::nothing; }
    // An owner holds it now, whatever else acts.
    bool holds(Doing doing) const { return held_[static_cast<std::size_t>(doing)] > 0; }

    // Held for as long as its owner acts.
    class Acting {
    public:
        Acting(Activity& activity, Doing what);
        ~Acting();
        Acting(const Acting&) = delete;
        Acting& operator=(const Acting&) = delete;

    private:
        Activity& activity_;
        Doing what_;
    };

private:
    const FlowState& shown_;
    std::array<int, 5> held_{};
};

// The status text of a switch of shops refused while something acts; null when nothing does.
const char* switchRefusedText(Doing doing);

} // namespace quelbrin
