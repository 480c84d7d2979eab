// Boost.Filesystem's path as hosts see it. Texts are UTF-8.

%{
#include "platform/fs.h"
%}

namespace boost
{
namespace filesystem
{
class path
{
public:
    path(const std::string& text);

    std::string string() const;
    path& append(const std::string& element);

    path root_path() const;
    path root_name() const;
    path root_directory() const;
    path relative_path() const;
    path parent_path() const;
    path filename() const;
    path stem() const;
    path extension() const;

    bool empty() const;
    bool filename_is_dot() const;
    bool filename_is_dot_dot() const;
    bool has_root_path() const;
    bool has_root_name() const;
    bool has_root_directory() const;
    bool has_relative_path() const;
    bool has_parent_path() const;
    bool has_filename() const;
    bool has_stem() const;
    bool has_extension() const;
    bool is_relative() const;
    bool is_absolute() const;

    // Names that Boost has retired and hosts still use.
    %extend
    {
        path generic() const { return $self->generic_path(); }
        path leaf() const { return $self->filename(); }
        path branch_path() const { return $self->parent_path(); }
        bool has_leaf() const { return $self->has_filename(); }
        bool has_branch_path() const { return $self->has_parent_path(); }
        bool is_complete() const { return $self->is_absolute(); }
        path& normalize() { return *$self = $self->lexically_normal(); }
        path& remove_leaf() { return $self->remove_filename(); }
    }
};
}
}

// A typedef in place of the library's namespace alias keeps the spelling "fs::path" in messages.
namespace fs
{
typedef boost::filesystem::path path;
bool exists(const fs::path& file);
}
