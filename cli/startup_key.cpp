#include "startup_key.h"

#include "cipher/cipher.h"

std::string StartupKey() {
    return std::string(SHIPPED_DEFAULT_KEY);
}
