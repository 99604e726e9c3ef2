// A text that holds a credential (a stored, given or new one), zeroed over
// its whole buffer when it goes, also when an exception passes, so that its
// memory is given back holding nothing of it. Built in place from the text
// it takes, `WipedText{...}`, so that no second copy is left behind.
#ifndef CALINFOACCESSOR_WIPEDTEXT_H
#define CALINFOACCESSOR_WIPEDTEXT_H

#include <string>

namespace CalInfoAccessor {

struct WipedText {
    std::string text;
    ~WipedText();
};

}  // namespace CalInfoAccessor

#endif
