// The version is written once, in CMakeLists.txt: the titles and the
// installed metadata the build generates from it all say the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/version.h"

TEST(Version, TitlesAndMetadataCarryTheOneVersion) {
    const std::string v = LATTICE_VERSION;
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(v.find('@'), std::string::npos) << "the build filled it in";
    EXPECT_NE(std::string(LATTICE_WINDOW_TITLE).find(" v" + v + " "), std::string::npos);
    EXPECT_NE(std::string(LATTICE_PROTOCOL_LINE).find("V" + v), std::string::npos);

    const char *build = getenv("LATTICE_BINARY_DIR");
    ASSERT_NE(build, nullptr);
    std::ifstream in(std::string(build) + "/packaging/org.latticeuprising.latticeuprising.metainfo.xml");
    ASSERT_TRUE(in.good());
    std::stringstream xml;
    xml << in.rdbuf();
    EXPECT_NE(xml.str().find("<release version=\"" + v + "\""), std::string::npos);
    EXPECT_EQ(xml.str().find('@'), std::string::npos);
}
