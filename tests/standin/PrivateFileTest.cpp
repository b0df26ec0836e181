/*
 * Checks writePrivateFile against three cases: a missing file, an older world-readable file with
 * longer content, and a symbolic link. In each case the path ends as a regular file with mode 0600
 * holding exactly the new bytes, and the link's target keeps its content. A path whose parent
 * directory is missing makes the write fail.
 */
#include "PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velmora::tools {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Restores the process's file-creation mask when the test ends.
class OpenUmask {
public:
    // umask(0) returns the previous mask, kept to be restored. With no mask, any rights the writer
    // left open would show in the mode check.
    OpenUmask() : m_old(::umask(0)) {}
    ~OpenUmask() { ::umask(m_old); }
    // Not copyable, so the old mask is restored exactly once.
    OpenUmask(const OpenUmask&) = delete;
    OpenUmask& operator=(const OpenUmask&) = delete;

private:
    mode_t m_old;
};

TEST(PrivateFileTest, ReplacesWhatWasThereWithAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OpenUmask noMask;  // rights come from the writer, not from a strict mask

    // A fresh file, an old world-readable one with longer content, and a link to another file.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    const QString old = dir.filePath(QStringLiteral("old"));
    {
        QFile file(old);
        // Group and other read rights are set so the test can see them removed. The longer content
        // shows the old bytes do not survive past the new ones.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        file.write("an older and longer secret");
    }
    const QString target = dir.filePath(QStringLiteral("elsewhere"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    const QString link = dir.filePath(QStringLiteral("link"));
    // Writing through this link would change target's content, which the last check rules out.
    ASSERT_TRUE(QFile::link(target, link));

    for (const QString& path : {fresh, old, link}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(writePrivateFile(path, "s3cret"));
        EXPECT_EQ(contentOf(path), "s3cret");
        // The path itself must now be a file, no longer the link.
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // Only the permission bits are compared; 0600 is read and write for the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(contentOf(target), "untouched") << "the secret went through the link";
}

TEST(PrivateFileTest, FailsWhereNoFileCanBeMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No directory named missing exists in the fresh temporary directory, so the call returns
    // false.
    EXPECT_FALSE(writePrivateFile(dir.filePath(QStringLiteral("missing/secret")), "s3cret"));
}

}  // namespace
}  // namespace velmora::tools
