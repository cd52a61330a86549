#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace wjweb::host {

// One request of a session runs at a time, as the old server ran them. A request that comes while
// another of its session runs waits for its turn without a thread: its `go` is called once the turn
// has come (on the thread of the request that left it), and the request holds the turn from then
// on. A session has a few such places at most, so that whatever one session sends holds no more
// than the one thread that runs its request; a request finding them taken is told to come back.
// A page run again (its password check's turn has come, or its wait ran out) goes before those
// that wait and is never refused: it was let in once, and a check's turn is held for it.
class SessionTurns
{
public:
    using Go = std::function<void()>;

    // A browser opens six connections to a site at most: its own requests never find them taken.
    static constexpr std::size_t Places = 8;

    enum class Outcome
    {
        Entered, // the request holds the turn; leave() gives it up
        Waiting, // `go` is called when the turn comes
        Full,    // neither: every place is taken
    };

    Outcome enter(Go go, bool runAgain = false);
    // The turn passes to the first that waits, if any.
    void leave();

private:
    std::mutex m_mutex;
    bool m_taken = false;
    std::deque<Go> m_waiting; // the runs again first, then in order of arrival
    std::size_t m_runsAgain = 0;
};

} // namespace wjweb::host
