#pragma once

namespace mirvak {

// What a list screen shows below its header.
enum class ListBody {
    loading, // nothing known yet: placeholder rows
    empty,   // loaded, and there is nothing to list
    list,    // the rows
};

// The rows whenever there are some, even before the first load has ended;
// the empty state only once the load has said there are none.
constexpr ListBody listBody(bool isEmpty, bool loaded) {
    if (!isEmpty) {
        return ListBody::list;
    }
    return loaded ? ListBody::empty : ListBody::loading;
}

} // namespace mirvak
