#include <orvelexpert/ConfigurationSources.h>
#include <qverr/exception.h>
#include <qvjsonconfig/Configuration.h>

#include "TestSupport.h"

namespace {

using namespace orvelexperttest;
using OrvelVudEVIExpert::ConfigurationSources;

TEST(OrvelConfigurationPaths, AreBuiltBelowTheSharedStateDirectory) {
    EXPECT_EQ(OrvelVudEVIExpert::mainDirectory("/srv/state"), "/srv/state/qvtolm/config/qv-orvel");
    EXPECT_EQ(OrvelVudEVIExpert::productConfigurationFile("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/qvorvel.config");
    EXPECT_EQ(OrvelVudEVIExpert::debugConfigurationFile("/srv/state"),
              "/srv/state/qvtolm/config/qv-orvel/qv-orvel.config");
}

TEST(OrvelConfigurationPaths, StandardFormUsesTheStandardSharedStateDirectory) {
    // No relocation is set up for this test process.
    EXPECT_EQ(OrvelVudEVIExpert::mainDirectory(), "/var/lib/qvtolm/config/qv-orvel");
}

TEST(OrvelConfigurationSources, CreateTheProductFileWhenMissingAndLoadIt) {
    TempRoot root;
    root.makeMainDirectory();
    const std::string path = OrvelVudEVIExpert::productConfigurationFile(root.path());
    ConfigurationSources sources(root.path());
    EXPECT_TRUE(fileExists(path));
    EXPECT_EQ(sources.iteratorFactory(), nullptr);

    qvjsonconfig::Configuration loaded(sources.file(), sources.iteratorFactory(), sources.attributeProvider());
    EXPECT_TRUE(loaded.data().entries().empty());
    EXPECT_EQ(readFile(path), configuration(""));
}

TEST(OrvelConfigurationSources, LoadingKeepsTheStoredAttributesAsTheyAre) {
    TempRoot root;
    root.makeMainDirectory();
    const std::string path = OrvelVudEVIExpert::productConfigurationFile(root.path());
    const std::string text = configuration(R"("SIM:1": )" + simulatedDevice("one") +
                                           R"(, "PCI:VEN_1&DEV_2/S": {"alias": "real", "extra": [1, 2]})");
    writeFile(path, text);
    {
        ConfigurationSources sources(root.path());
        qvjsonconfig::Configuration loaded(sources.file(), sources.iteratorFactory(), sources.attributeProvider());
        EXPECT_EQ(loaded.data().entries().size(), 2u);
        loaded.save();
    }
    EXPECT_EQ(readFile(path), text);
}

TEST(OrvelConfigurationSources, MissingDirectoryFailsWithResourceNotFound) {
    TempRoot root;
    try {
        ConfigurationSources sources(root.path());
        FAIL() << "no exception";
    } catch (const qverr::ExceptionBase& error) {
        EXPECT_EQ(error.code(), -52006);
    }
    EXPECT_FALSE(fileExists(OrvelVudEVIExpert::mainDirectory(root.path())));
}

}  // namespace
