#pragma once

#include <QtGlobal>

// While one lives, the files and folders this program creates are its owner's only from the
// moment they exist (the process's umask): a file that will hold a password or a token is never,
// not even for a moment before its rights are narrowed, open to another user of the machine.
// One thread: nothing else creates files meanwhile.
class OwnerOnlyCreation {
public:
    OwnerOnlyCreation();
    ~OwnerOnlyCreation();
    OwnerOnlyCreation(const OwnerOnlyCreation&) = delete;
    OwnerOnlyCreation& operator=(const OwnerOnlyCreation&) = delete;

private:
    unsigned m_previous = 0;
};
