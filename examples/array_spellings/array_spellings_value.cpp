// array_spellings written to CArray<T, T>, the form that passes an element by value.
#include "array_spellings.h"

struct ValueSpelling {
    static constexpr const char* kName = "CArray<T, T>";
    template <class T>
    using Array = CArray<T, T>;
};

int main() { return array_spellings::Run<ValueSpelling>(); }
