#include "streams/url_resolver.h"

#include <algorithm>
#include <string>

#include "foundation/errors.h"
#include "streams/file_memory.h"
#include "streams/memory_view.h"
#include "streams/metafile_reader.h"
#include "streams/resource_memory.h"
#include "streams/source_name.h"

namespace tilomat {

namespace {

const char* const kTag = "URL";
constexpr size_t kMaxType = 255;

[[noreturn]] void not_found(std::string_view rest) {
    throw_error_with_name(Text::ru("Файл не найден:\n\n%s"), std::string(rest), kTag);
}

}  // namespace

// A file or a chunk entered as a container. Members are destroyed in reverse order: the
// children first (their views give back their locks on this object), then the reader (its
// lock), then the object itself.
struct UrlResolver::Node {
    std::string name;
    std::unique_ptr<MemoryObject> object;
    std::unique_ptr<MetafileReader> reader;
    std::vector<std::unique_ptr<Node>> children;

    int32_t count() const {
        int32_t n = 1;
        for (const auto& child : children)
            n += child->count();
        return n;
    }

    // Attaches a reader on first entry. When the data are no container the node stays without
    // one, and a later name through it tries again.
    void enter() {
        if (reader != nullptr) return;
        auto attached = std::make_unique<MetafileReader>();
        attached->attach(*object);
        reader = std::move(attached);
    }
};

UrlResolver::UrlResolver() = default;

UrlResolver::~UrlResolver() {
    reset();
}

void UrlResolver::init(bool sequential) {
    reset();
    initialised_ = true;
    sequential_ = sequential;
}

void UrlResolver::reset() {
    if (!initialised_) return;
    files_.clear();
    initialised_ = false;
}

int32_t UrlResolver::node_count() const {
    int32_t n = 0;
    for (const auto& file : files_)
        n += file->count();
    return n;
}

std::unique_ptr<MemoryObject> UrlResolver::resolve(std::string_view name) {
    if (!initialised_) throw_error(Text::ru("Использование без инициализации"), kTag);
    if (const auto resource = resource_name(name)) {
        if (resource->type.size() > kMaxType) {
            throw_error_with_name(Text::ru("Неверное имя:\n\n%s"), std::string(name), kTag);
        }
        return std::make_unique<ResourceMemory>(resource->name, resource->type);
    }
    PathWalk walk(name);
    Node* node = nullptr;
    std::string_view component = walk.next();
    while (!walk.at_end()) {
        node = node == nullptr ? &file_node(component) : &child_node(*node, component, walk.rest());
        node->enter();
        component = walk.next();
    }
    if (node == nullptr) return resolve_file(component);
    // The last component is not entered in the tree: each name gets a view of its own.
    if (!node->reader->find(component)) not_found(component);
    return node->reader->open_view();
}

std::unique_ptr<MemoryObject> UrlResolver::resolve_file(std::string_view path) {
    if (!initialised_) throw_error(Text::ru("Использование без инициализации"), kTag);
    MemoryObject& file = *file_node(path).object;
    return std::make_unique<MemoryView>(file, 0, file.size());
}

UrlResolver::Node& UrlResolver::file_node(std::string_view name) {
    for (const auto& file : files_) {
        if (same_file_name(file->name, name)) return *file;
    }
    const uint32_t hint = sequential_ ? kSequentialScan : kRandomAccess;
    auto node = std::make_unique<Node>();
    node->name = name;
    // Other readers (a second program on the same photo) are welcome; a writer is not.
    node->object =
        std::make_unique<FileMemory>(node->name, kOpenExisting, kGenericRead, hint, kShareRead);
    files_.push_back(std::move(node));
    return *files_.back();
}

UrlResolver::Node& UrlResolver::child_node(Node& parent, std::string_view name,
                                           std::string_view rest) {
    for (const auto& child : parent.children) {
        if (child->name == name) return *child;
    }
    if (!parent.reader->find(name)) not_found(rest);
    auto node = std::make_unique<Node>();
    node->name = name;
    node->object = parent.reader->open_view();
    parent.children.push_back(std::move(node));
    return *parent.children.back();
}

}  // namespace tilomat
