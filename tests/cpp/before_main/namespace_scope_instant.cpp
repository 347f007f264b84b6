/*
 * Defines an instant at namespace scope beside an empty main.
 */
#include <tempyx/tempyx.hpp>
const tempyx::DateTime J2000(2000, 1, 1, 12);
int main() {}
