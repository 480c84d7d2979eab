// The lists, dictionaries and pairs that scripts can build and read. They come after the headers: declared before,
// a function taking one of them would also take a Python list, and one returning one would give a tuple.

%{
#include <functional>
#include <memory>

// Whether a position that a script passed lies in this list: within its elements, or also at its end.
template <class List> static bool HoldsPosition(const List& list, typename List::iterator position, bool endAllowed)
{
    const std::less<const typename List::value_type*> before;
    const auto* at = std::to_address(position);
    const auto* first = list.data();
    const auto* end = first + list.size();
    return !before(at, first) && (endAllowed ? !before(end, at) : before(at, end));
}
%}

// The stock lists read outside themselves when they are empty, or when given a position in another list.
%define %refuse_empty(METHOD, MESSAGE)
%exception std::vector::METHOD
{
    if (arg1 && arg1->empty())
    {
        SWIG_exception_fail(SWIG_IndexError, MESSAGE);
    }
    %native_call($action)
}
%enddef

%refuse_empty(front, "front of empty container")
%refuse_empty(back, "back of empty container")
%refuse_empty(pop_back, "pop from empty container")

%define %foreign_position_check(LIST, POSITION, END_ALLOWED)
if (!HoldsPosition(*arg1, POSITION, END_ALLOWED))
{
    SWIG_exception_fail(SWIG_ValueError, "in method '$symname', a position of another list");
}
%enddef

%define %checked_positions(ELEMENT...)
%typemap(check, noblock=1) std::vector< ELEMENT >::iterator pos
{
    %foreign_position_check(arg1, $1, !std::string_view("$symname").ends_with("_erase"))
}
%typemap(check, noblock=1) (std::vector< ELEMENT >::iterator first, std::vector< ELEMENT >::iterator last)
{
    %foreign_position_check(arg1, $1, true)
    %foreign_position_check(arg1, $2, true)
    if (std::to_address($2) < std::to_address($1))
    {
        SWIG_exception_fail(SWIG_ValueError, "in method '$symname', a first position after the last");
    }
}
%enddef

%checked_positions(int)
%checked_positions(uint8_t)
%checked_positions(std::string)
%checked_positions(boost::filesystem::path)
%checked_positions(glm::vec4)
%checked_positions(glm::ivec2)
%checked_positions(VolumeLibrary::LibraryEntry)

%template(IntPair) std::pair<int, int>;

%template(IntList) std::vector<int>;
%template(ByteList) std::vector<uint8_t>;
%template(StringList) std::vector<std::string>;
%template(PathList) std::vector<boost::filesystem::path>;
%template(Vec4List) std::vector<glm::vec4>;
%template(IVec2List) std::vector<glm::ivec2>;
%template(VolumeLibraryList) std::vector<VolumeLibrary::LibraryEntry>;

%template(StringIntMap) std::map<std::string, int>;
%template(StringIntPairMap) std::map<std::string, std::pair<int, int>>;
