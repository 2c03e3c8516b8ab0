/*
 * Checks a registry-like store that keeps keys and values in INI files below the user's settings
 * folder. The second and third parts of a key path choose folder and file, and the rest names a
 * section in that file. Each test creates its own ScopedUserFolders before the registry, so keys
 * written by one test do not show up in another.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "shared/platform/registry.h"
#include "support/testsupport.h"
#include "support/userfolders.h"

namespace {

// Starts with a backslash, while the keys in the refusal test do not. The blanks and brackets must
// survive into the file name.
const QString kProduct = QStringLiteral("\\Software\\Maker\\Product Name (Test)");

} // namespace

TEST(UserRegistry, KeepsAProductKeyInAnIniFileOfTheSettingsFolder)
{
    ScopedUserFolders folders;
    UserRegistry registry;
    ASSERT_TRUE(registry.WriteString(kProduct + "\\1.0.0.0", "FileLocation", "/opt/a,b\\c"));
    // The length is given because the data holds a zero byte, at which a plain C string would end.
    ASSERT_TRUE(registry.WriteBinary(kProduct + "\\1.0.0.0", "LastUsed", QByteArray("\x01\x00\xff", 3)));
    ASSERT_TRUE(registry.WriteString(kProduct + "\\Application", "MapPath", "/maps"));
    ASSERT_TRUE(registry.WriteString(kProduct, "Own", "value"));

    const QString file = folders.Config() + "/Maker/Product Name (Test).ini";
    EXPECT_EQ(UserRegistry::FileOfKey(kProduct + "\\1.0.0.0"), file);
    // Comma and backslash stay as they are, and binary data becomes hex pairs after "hex:". A
    // value set directly on the product key goes into the section with the empty name.
    EXPECT_EQ(ReadAll(file), "[1.0.0.0]\nFileLocation=/opt/a,b\\c\nLastUsed=hex:01,00,ff\n\n"
                             "[Application]\nMapPath=/maps\n\n[]\nOwn=value\n");
    // The value was written as "FileLocation", so names are matched without regard to case.
    EXPECT_EQ(registry.ReadString(kProduct + "\\1.0.0.0", "filelocation"), "/opt/a,b\\c");
    EXPECT_EQ(registry.ReadBinary(kProduct + "\\1.0.0.0", "LastUsed"), QByteArray("\x01\x00\xff", 3));
    EXPECT_EQ(registry.ReadString(kProduct, "Own"), "value");
    EXPECT_TRUE(registry.ValueExists(kProduct + "\\APPLICATION", "MapPath"));
    EXPECT_FALSE(registry.ValueExists(kProduct + "\\Application", "Missing"));
    // A text value is not handed out as raw bytes; reading it as binary gives an empty array.
    EXPECT_TRUE(registry.ReadBinary(kProduct + "\\Application", "MapPath").isEmpty());
}

TEST(UserRegistry, ListsSubkeysSortedAndDeletesKeysWithTheirSubkeys)
{
    ScopedUserFolders folders;
    UserRegistry registry;
    registry.WriteString(kProduct + "\\b", "V", "1");
    registry.WriteString(kProduct + "\\A\\Deep", "V", "2");
    registry.WriteString(kProduct + "\\c", "V", "3");
    // Names the same key as "A" above. The list therefore holds one entry, in the spelling written
    // first, and "a" also has the subkey "Deep".
    registry.WriteString(kProduct + "\\a", "V", "4");
    EXPECT_EQ(registry.SubKeyNames(kProduct), (QStringList{"A", "b", "c"}));
    EXPECT_EQ(registry.SubKeyNames(kProduct + "\\a"), QStringList{"Deep"});
    EXPECT_TRUE(registry.KeyExists(kProduct + "\\a\\deep"));

    ASSERT_TRUE(registry.DeleteKey(kProduct + "\\A"));
    EXPECT_EQ(registry.SubKeyNames(kProduct), (QStringList{"b", "c"}));
    // The subkey must go with its parent, although only "A" was named in the call.
    EXPECT_FALSE(registry.KeyExists(kProduct + "\\A\\Deep"));
    ASSERT_TRUE(registry.DeleteValue(kProduct + "\\b", "v"));
    EXPECT_FALSE(registry.ValueExists(kProduct + "\\b", "V"));
}

TEST(UserRegistry, RefusesKeysOutsideAProductKey)
{
    ScopedUserFolders folders;
    UserRegistry registry;
    // Refused in turn: a key without a product part, a root other than Software, ".." as a path
    // part, and a slash inside a name. The last two could otherwise lead to a different folder,
    // since these parts become a file path.
    EXPECT_FALSE(registry.WriteString("Software\\Maker", "V", "1"));
    EXPECT_FALSE(registry.WriteString("System\\Maker\\Product", "V", "1"));
    EXPECT_FALSE(registry.WriteString("Software\\..\\Product", "V", "1"));
    EXPECT_FALSE(registry.WriteString("Software\\Maker\\a/b", "V", "1"));
    EXPECT_TRUE(UserRegistry::FileOfKey("Software\\..\\Product").isEmpty());
}
