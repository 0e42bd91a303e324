#include "profiles/OwnerOnly.h"

#ifdef Q_OS_UNIX
#include <sys/stat.h>

OwnerOnlyCreation::OwnerOnlyCreation() : m_previous(::umask(S_IRWXG | S_IRWXO)) {}
OwnerOnlyCreation::~OwnerOnlyCreation() { ::umask(mode_t(m_previous)); }
#else
// Elsewhere new files take the rights of their folder, which is the user's own.
OwnerOnlyCreation::OwnerOnlyCreation() = default;
OwnerOnlyCreation::~OwnerOnlyCreation() = default;
#endif
