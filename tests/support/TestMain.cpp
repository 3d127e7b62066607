// The main of every test executable (sinkhole_test links it instead of gtest_main): GoogleTest
// with the error-log watch (ErrorLogWatch.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/ErrorLogWatch.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    ErrorLogWatch::Install();
    return RUN_ALL_TESTS();
}
