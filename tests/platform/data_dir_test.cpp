#include "platform/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dosfs.h"
#include "tests/support/screen_test.h"

namespace fs = std::filesystem;

namespace {

class DataDirTest : public ScreenTest {
  protected:
    void TearDown() override {
        unsetenv("VELMORA_DIR");
        setDataRoot("");
        ScreenTest::TearDown();
    }
};

TEST_F(DataDirTest, OnlyNamesBeginningWithArkivMove) {
    setDataRoot("/srv/diario");
    struct Case {
        const char* path;
        const char* expected;
    };
    for (const Case& c : {
             Case{"ARKIV", "/srv/diario/ARKIV"},
             {"ARKIV/120ASD12.IND", "/srv/diario/ARKIV/120ASD12.IND"},
             {"arkiv/120asd12.rub", "/srv/diario/arkiv/120asd12.rub"},
             {"Arkiv", "/srv/diario/Arkiv"},
             {"ARKIVIO/x", "ARKIVIO/x"},  // another directory that begins alike
             {"ARKI", "ARKI"},
             {"nota.txt", "nota.txt"},  // an export beside the user
             {"/tmp/ARKIV/120ASD12.IND", "/tmp/ARKIV/120ASD12.IND"},
             {"lpt1", "lpt1"},
             {"", ""},
         }) {
        EXPECT_EQ(underDataRoot(c.path), c.expected) << c.path;
    }
    setDataRoot("");
    EXPECT_EQ(underDataRoot("ARKIV/120ASD12.IND"), "ARKIV/120ASD12.IND");
    EXPECT_EQ(dataDirShownName(), "ARKIV");
}

TEST_F(DataDirTest, TheEnvironmentNamesTheDirectoryAndItIsCreated) {
    // Unset or empty: the current directory, named as always.
    EXPECT_EQ(useDataDirFromEnvironment(), "");
    setenv("VELMORA_DIR", "", 1);
    EXPECT_EQ(useDataDirFromEnvironment(), "");
    EXPECT_EQ(dataDirShownName(), "ARKIV");
    // The current directory under any name is still the current directory.
    setenv("VELMORA_DIR", (dir / "." / "").c_str(), 1);
    EXPECT_EQ(useDataDirFromEnvironment(), "");

    // A relative name that does not exist yet, two levels deep: made absolute and created.
    setenv("VELMORA_DIR", "casa/diario/", 1);
    const std::string root = useDataDirFromEnvironment();
    EXPECT_EQ(root, (fs::current_path() / "casa" / "diario").string());
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(dataDirShownName(), root + "/ARKIV");

    // The file layer then finds ARKIV there, in any case, from any current directory.
    fs::create_directory(root + "/ARKIV");
    std::ofstream(root + "/ARKIV/120asd12.rub") << "x";
    fs::create_directory("altrove");
    fs::current_path("altrove");
    EXPECT_TRUE(fileExists("arkiv\\120ASD12.RUB"));
    EXPECT_EQ(hostPath("ARKIV\\120ASD12.RUB"), root + "/ARKIV/120asd12.rub");
    EXPECT_EQ(hostPath("nota.txt"), "nota.txt");
    EXPECT_FALSE(fs::exists("ARKIV"));
    fs::current_path(dir);
}

}  // namespace
