#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "streams/memory_object.h"

namespace tilomat {

// Turns a source name into a memory object holding the source's bytes: a resource of the
// executable, a whole file, or the data of a chunk in a container, also in containers nested in
// containers (see source_name.h for the syntax). Every file opened and every container entered
// stays in a tree until reset, so that later names through them reuse them: a file is opened
// and mapped, and a container's header checked, once per resolver life.
class UrlResolver {
  public:
    UrlResolver();
    UrlResolver(const UrlResolver&) = delete;
    UrlResolver& operator=(const UrlResolver&) = delete;
    ~UrlResolver();

    // Resets, then opens files for sequential rather than random reading when asked.
    void init(bool sequential);
    // Closes every file and container of the tree, children before their parents.
    void reset();

    // A new object owned by the caller; it refers to objects of the tree, so it must be
    // destroyed before the resolver is reset.
    std::unique_ptr<MemoryObject> resolve(std::string_view name);
    // The same for a name that is a file's path and nothing else, whatever it holds.
    std::unique_ptr<MemoryObject> resolve_file(std::string_view path);

    // Files opened and containers entered, counted over the whole tree.
    int32_t node_count() const;

  private:
    struct Node;

    Node& file_node(std::string_view name);
    Node& child_node(Node& parent, std::string_view name, std::string_view rest);

    std::vector<std::unique_ptr<Node>> files_;
    bool initialised_ = false;
    bool sequential_ = false;
};

}  // namespace tilomat
