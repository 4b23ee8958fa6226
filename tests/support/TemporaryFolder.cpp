#include "TemporaryFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace test
{
TemporaryFolder::TemporaryFolder()
    // Unique across the test processes that ctest runs side by side.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("driftwave-test-" + juce::Uuid().toString()))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}

Unchangeable::Unchangeable (const juce::File& fileOrFolder)
    : file (fileOrFolder)
{
    immutable = setImmutable (true);

    // Read-only stops no root, and a read-only file can still be replaced.
    if (! immutable && file.isDirectory() && geteuid() != 0)
        readOnly = file.setReadOnly (true);
}

Unchangeable::~Unchangeable()
{
    if (immutable)
        setImmutable (false);

    if (readOnly)
        file.setReadOnly (false);
}

bool Unchangeable::setImmutable (bool on) const
{
    const auto fd = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);

    if (fd < 0)
        return false;

    int flags = 0;
    auto ok = ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    close (fd);
    return ok;
}
} // namespace test
