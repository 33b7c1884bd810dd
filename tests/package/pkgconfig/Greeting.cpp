// pkgconfig.Greeting: the fixture of the runners that the package test builds with nothing but
// g++ and pkg-config.
#include <string>

#include "dravix/ColumnFixture.h"
#include "dravix/Declaration.h"

namespace PKGCONFIG {

class GREETING : public DRAVIX::COLUMNFIXTURE {
public:
    BEGIN_FIT_DECLARATION(PKGCONFIG, GREETING, DRAVIX::COLUMNFIXTURE)
    FIT_FIELD(std::string, name)
    FIT_TEST(std::string, greeting)
    END_FIT_DECLARATION()

    std::string greeting() { return "Hello, " + name + "!"; }
};

DRAVIX::REGISTERFIXTURECLASS<GREETING> registerGreeting("PKGCONFIG::GREETING", "pkgconfig.Greeting");

}  // namespace PKGCONFIG
