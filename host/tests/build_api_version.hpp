// The API version text that the host of each build gives a plug-in built against it: the
// Windows build is made with a later host update. Written out here, apart from the headers'
// MAYA_API_VERSION, so that the tests see a wrong macro.
#ifndef HOST_TESTS_BUILD_API_VERSION_HPP
#define HOST_TESTS_BUILD_API_VERSION_HPP

#include <string>

namespace zyk_test {

#if defined(_WIN32)
inline const std::string build_api_version = "201201";
#else
inline const std::string build_api_version = "201200";
#endif

}  // namespace zyk_test

#endif  // HOST_TESTS_BUILD_API_VERSION_HPP
