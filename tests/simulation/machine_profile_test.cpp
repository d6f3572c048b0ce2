#include "simulation/machine_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/file_util.h"

using namespace vornik;

namespace {

// What "$I" and "$$" print on a GRBL 1.1 laser built with line numbers.
constexpr const char* kListing =
    "Grbl 1.1h ['$' for help]\r\n"
    "[VER:1.1h.20190825:]\r\n"
    "[OPT:VNL,14,128]\r\n"
    "ok\r\n"
    "$0=10\r\n$1=25\r\n$10=1\r\n$11=0.020\r\n$12=0.005\r\n$13=0\r\n$32=1\r\n"
    "$100=80.000\r\n$101=80.000\r\n$102=250.000\r\n"
    "$110=8000.000\r\n$111=7000.000\r\n$112=600.000\r\n"
    "$120=1500.000\r\n$121=1200.000\r\n$122=50.000\r\n"
    "$130=400.000\r\n$131=300.000\r\n$132=40.000\r\n"
    "ok\r\n";

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string t = (std::filesystem::temp_directory_path() / "vornik-machine-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(MachineProfile, DefaultsAreGrbl11s) {
    const TMachineProfile p;
    EXPECT_EQ(p.Firmware, TFirmwareFamily::Grbl);
    EXPECT_EQ(p.MaxRate[0], 500);
    EXPECT_EQ(p.Acceleration[2], 10);
    EXPECT_EQ(p.JunctionDeviation, 0.01);
    EXPECT_EQ(p.ArcTolerance, 0.002);
    EXPECT_EQ(p.PlannerBlocks, 16);
    EXPECT_EQ(p.QueuedBlocks(), 15);
    EXPECT_NO_THROW(p.Validate());
}

TEST(MachineProfile, ReadsAListingWithBuildInfo) {
    const TMachineProfile p = ParseGrblListing(kListing);
    EXPECT_EQ(p.Version, "1.1h");
    EXPECT_EQ(p.MaxRate, (std::array<double, 3>{8000, 7000, 600}));
    EXPECT_EQ(p.Acceleration, (std::array<double, 3>{1500, 1200, 50}));
    EXPECT_EQ(p.JunctionDeviation, 0.02);
    EXPECT_EQ(p.ArcTolerance, 0.005);
    EXPECT_TRUE(p.LaserMode);
    // "$I" reports the blocks it can queue, one fewer than its ring holds.
    EXPECT_EQ(p.PlannerBlocks, 15);
}

TEST(MachineProfile, ReadsGrbl09CommentsAndKeepsDefaultsForMissingSettings) {
    const TMachineProfile p =
        ParseGrblListing("$110=2500.000 (x max rate, mm/min)\n$120=250.000 (x accel, mm/sec^2)\n");
    EXPECT_EQ(p.MaxRate[0], 2500);
    EXPECT_EQ(p.Acceleration[0], 250);
    EXPECT_EQ(p.MaxRate[1], 500);
    EXPECT_EQ(p.PlannerBlocks, 16);
}

TEST(MachineProfile, ReadsGrblHalBuildInfo) {
    const TMachineProfile p =
        ParseGrblListing("[VER:1.1f.20230108:]\n[OPT:VNMSL,35,1024,3,0]\n[FIRMWARE:grblHAL]\n$11=0.01\n");
    EXPECT_EQ(p.Firmware, TFirmwareFamily::GrblHal);
    EXPECT_EQ(p.PlannerBlocks, 36);
}

TEST(MachineProfile, BadListingsSayWhy) {
    try {
        ParseGrblListing("$110=500\n$120=fast\n");
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "line 2: $120=fast is not a number");
    }
    EXPECT_THROW(ParseGrblListing("ok\nhello\n"), std::invalid_argument);
    EXPECT_THROW(ParseGrblListing(""), std::invalid_argument);
    // Zero acceleration would make every move endless.
    EXPECT_THROW(ParseGrblListing("$121=0\n"), std::invalid_argument);
}

TEST(MachineProfile, IniTextRoundTrips) {
    TMachineProfile p = ParseGrblListing(kListing);
    p.ArcTolerance = 0.1 + 0.2;  // a value with no short decimal form
    const std::string text = MachineProfileText(p);
    EXPECT_EQ(ParseMachineProfile(text), p);
    EXPECT_EQ(MachineProfileText(ParseMachineProfile(text)), text);
    EXPECT_THROW(ParseMachineProfile("[Other]\nA=1\n"), std::invalid_argument);
    EXPECT_THROW(ParseMachineProfile("[Machine]\nPlannerBlocks=2.5\n"), std::invalid_argument);
    EXPECT_THROW(ParseMachineProfile("[Machine]\nAccelerationX=-3\n"), std::invalid_argument);
}

TEST(MachineProfile, SavedInTheDataFolderAndLoadedBack) {
    TempFolder data;
    const TMachineProfile p = ParseGrblListing(kListing);
    SaveMachineProfile(data.path, "laser", p);
    EXPECT_TRUE(std::filesystem::exists(data.path / "machines" / "laser.ini"));
    EXPECT_EQ(LoadMachineProfile(MachineProfileFile(data.path, "laser")), p);
    // A saved listing loads as well.
    WriteFileAtomic(data.path / "listing.txt", kListing);
    EXPECT_EQ(LoadMachineProfile(data.path / "listing.txt"), p);
    EXPECT_THROW(MachineProfileFile(data.path, "../x"), std::invalid_argument);
    EXPECT_THROW(MachineProfileFile(data.path, ""), std::invalid_argument);
    EXPECT_THROW(LoadMachineProfile(data.path / "none.ini"), std::runtime_error);
}

TEST(MachineProfile, ChosenPerPost) {
    TempFolder data;
    const TMachineProfile p = ParseGrblListing(kListing);
    SaveMachineProfile(data.path, "laser", p);
    SaveMachineProfile(data.path, "big", TMachineProfile{});
    EXPECT_EQ(ListMachineProfiles(data.path), (std::vector<std::string>{"big", "laser"}));
    EXPECT_FALSE(LoadPostMachine(data.path, "GRBL_Laser_mm"));
    SetPostMachine(data.path, "GRBL_Laser_mm", "laser");
    SetPostMachine(data.path, "GRBL_Laser_inch", "big");
    EXPECT_EQ(PostMachine(data.path, "GRBL_Laser_mm"), "laser");
    EXPECT_EQ(LoadPostMachine(data.path, "GRBL_Laser_mm"), p);
    // Removing one choice keeps the other.
    SetPostMachine(data.path, "GRBL_Laser_mm", "");
    EXPECT_EQ(PostMachine(data.path, "GRBL_Laser_mm"), "");
    EXPECT_EQ(PostMachine(data.path, "GRBL_Laser_inch"), "big");
    EXPECT_THROW(SetPostMachine(data.path, "GRBL_Laser_mm", "../x"), std::invalid_argument);
    // A chosen profile that went away is an error, not a silent plain estimate.
    std::filesystem::remove(data.path / "machines" / "big.ini");
    EXPECT_THROW(LoadPostMachine(data.path, "GRBL_Laser_inch"), std::runtime_error);
}
