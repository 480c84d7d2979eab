// registration-probe < PAIRS
// Reads pairs of points, six numbers a line (the first point, then the second), and prints the fitted matrix row by
// row, or "refused".

#include "toolchain/tools/transformation/registration/pointpairs.h"

#include <cstdio>
#include <iostream>

int main()
{
    std::vector<TransformationPointPair> pairs;
    TransformationPointPair pair;
    while (std::cin >> pair.first.x >> pair.first.y >> pair.first.z >> pair.second.x >> pair.second.y >> pair.second.z)
        pairs.push_back(pair);
    const std::optional<glm::mat4> fit = FitPointPairs(pairs);
    if (!fit)
    {
        std::puts("refused");
        return 0;
    }
    for (int row = 0; row < 4; ++row)
        std::printf("%.9g %.9g %.9g %.9g\n", (*fit)[0][row], (*fit)[1][row], (*fit)[2][row], (*fit)[3][row]);
}
