/*
 * Gives each thread its own error state, created on first use.
 */
#include "errorstate.h"

namespace wjweb {

ErrorState& Err()
{
    thread_local ErrorState state;
    return state;
}

} // namespace wjweb
