/*
 * Holds the source text and optional link that a problem can report as its literature reference,
 * all as compile-time constants. A Citation pairs the two as views, and a few links stand under
 * their own names ahead of the entries that refer to them. ScalableFunction reads a formula's
 * citation through the member names text and url, so renaming either one breaks that template.
 * Nothing here runs or allocates, and the only order to keep is that a named link is declared
 * before the entries using it.
 */
#pragma once
// Literature references of the classic benchmark functions. Functions that cite the
// same source share one text (and one link), so each source is written once.

#include <optional>
#include <string_view>

namespace quorlane::problems {

// Both members are views that own no characters, so a Citation is valid only as long as the text
// it points at. The entries below view string literals, which live for the whole program; one
// built from a temporary std::string would dangle once that string is gone. The entries are
// initialized by position, text first and url second, so the member order is part of how they are
// written.
struct Citation {
    std::string_view text;
    // Empty when the entry has no link to offer, which is distinct from a link that is an empty
    // string. Check it before dereferencing.
    std::optional<std::string_view> url;
};

namespace references {

// Shared by sphere, quartic and shekel_foxholes, so an edit here changes the link of all three. It
// has to be constexpr because the entries are constexpr themselves and copy this view while they
// are being initialized.
inline constexpr std::string_view de_jong_thesis_url = "https://hdl.handle.net/2027.42/4507";
// Shared by yao_liu_lin and kowalik; quartic mentions the same paper in its text but links
// elsewhere.
inline constexpr std::string_view yao_liu_lin_url = "https://doi.org/10.1109/4235.771163";
inline constexpr std::string_view cec2005_url = "https://github.com/P-N-Suganthan/CEC2005";
inline constexpr std::string_view bbob2009_url = "https://inria.hal.science/inria-00362633";
// Used by test_function_library alone. The entries rastrigin, hartmann and langermann point at
// single pages of the same site through their own literals, so a move of the site means editing
// those three as well.
inline constexpr std::string_view test_function_library_url = "https://www.sfu.ca/~ssurjano/optimization.html";

// Adjacent literals are joined with nothing between them, so a piece that is continued must end in
// its own space or the words at the break run together. A comma between two pieces would not
// compile, since the aggregate would then have more initializers than members. Both points hold
// for the other entries that span several literals.
inline constexpr Citation sphere{
    "K. A. De Jong, An Analysis of the Behavior of a Class of Genetic Adaptive Systems, "
    "PhD thesis, University of Michigan, 1975 (function F1)",
    de_jong_thesis_url};
// The text names two works, the thesis and a later restatement; the link belongs to the first.
inline constexpr Citation quartic{
    "K. A. De Jong, An Analysis of the Behavior of a Class of Genetic Adaptive Systems, "
    "PhD thesis, University of Michigan, 1975 (function F4), as restated in X. Yao, Y. Liu and G. Lin, "
    "Evolutionary programming made faster, IEEE Transactions on Evolutionary Computation 3(2), 82-102, 1999",
    de_jong_thesis_url};
// Only the link is shared with sphere and quartic. The thesis title is repeated in each of the
// three texts because each names a different function of it, so a correction to the title has to
// be made three times.
inline constexpr Citation shekel_foxholes{
    "K. A. De Jong, An Analysis of the Behavior of a Class of Genetic Adaptive Systems, "
    "PhD thesis, University of Michigan, 1975 (function F5, Shekel's foxholes)",
    de_jong_thesis_url};
// Leaving out the second initializer would give the same empty url; spelling out std::nullopt
// makes the absence visible at the entry.
inline constexpr Citation molga_smutnicki{
    "M. Molga and C. Smutnicki, Test functions for optimization needs, 2005", std::nullopt};
inline constexpr Citation schwefel{
    "H.-P. Schwefel, Numerical Optimization of Computer Models, Wiley, Chichester, 1981", std::nullopt};
// The link leads to a web page about the function, not to the book named in the text. The literal
// converts straight to the optional view, with its length taken up to the terminating null.
inline constexpr Citation rastrigin{
    "L. A. Rastrigin, Systems of Extremal Control, Nauka, Moscow, 1974",
    "https://www.sfu.ca/~ssurjano/rastr.html"};
inline constexpr Citation rosenbrock{
    "H. H. Rosenbrock, An automatic method for finding the greatest or least value of a function, "
    "The Computer Journal 3(3), 175-184, 1960",
    "https://doi.org/10.1093/comjnl/3.3.175"};
inline constexpr Citation ackley{
    "D. H. Ackley, A Connectionist Machine for Genetic Hillclimbing, Kluwer Academic Publishers, Boston, 1987",
    "https://doi.org/10.1007/978-1-4613-1997-9"};
inline constexpr Citation griewank{
    "A. O. Griewank, Generalized descent for global optimization, "
    "Journal of Optimization Theory and Applications 34(1), 11-39, 1981",
    "https://doi.org/10.1007/BF00933356"};
inline constexpr Citation levy{
    "A. V. Levy and A. Montalvo, The tunneling algorithm for the global minimization of functions, "
    "SIAM Journal on Scientific and Statistical Computing 6(1), 15-29, 1985",
    "https://doi.org/10.1137/0906002"};
inline constexpr Citation jamil_yang{
    "M. Jamil and X.-S. Yang, A literature survey of benchmark functions for global optimisation problems, "
    "International Journal of Mathematical Modelling and Numerical Optimisation 4(2), 150-194, 2013",
    "https://doi.org/10.1504/IJMMNO.2013.055204"};
inline constexpr Citation styblinski_tang{
    "M. A. Styblinski and T.-S. Tang, Experiments in nonconvex optimization: stochastic approximation with "
    "function smoothing and simulated annealing, Neural Networks 3(4), 467-483, 1990",
    "https://doi.org/10.1016/0893-6080(90)90029-K"};
inline constexpr Citation michalewicz{
    "Z. Michalewicz, Genetic Algorithms + Data Structures = Evolution Programs, 3rd edition, Springer, 1996",
    std::nullopt};
inline constexpr Citation dixon_price{
    "L. C. W. Dixon and R. C. Price, Truncated Newton method for sparse unconstrained optimization using "
    "automatic differentiation, Journal of Optimization Theory and Applications 60(2), 261-275, 1989",
    "https://doi.org/10.1007/BF00940007"};
inline constexpr Citation powell{
    "M. J. D. Powell, An iterative method for finding stationary values of a function of several variables, "
    "The Computer Journal 5(2), 147-151, 1962",
    "https://doi.org/10.1093/comjnl/5.2.147"};

inline constexpr Citation himmelblau{
    "D. M. Himmelblau, Applied Nonlinear Programming, McGraw-Hill, New York, 1972", std::nullopt};
// The text gives the original paper first and then the book whose form of the function is meant;
// the link is for the paper.
inline constexpr Citation branin{
    "F. H. Branin, Widely convergent method for finding multiple solutions of simultaneous nonlinear equations, "
    "IBM Journal of Research and Development 16(5), 504-522, 1972; in the form of L. C. W. Dixon and "
    "G. P. Szego (eds.), Towards Global Optimisation 2, North-Holland, 1978",
    "https://doi.org/10.1147/rd.165.0504"};
inline constexpr Citation goldstein_price{
    "A. A. Goldstein and J. F. Price, On descent from local minima, Mathematics of Computation 25(115), "
    "569-574, 1971",
    "https://doi.org/10.1090/S0025-5718-1971-0312365-X"};
inline constexpr Citation six_hump_camel{
    "L. C. W. Dixon and G. P. Szego, The global optimisation problem: an introduction, in Towards Global "
    "Optimisation 2, North-Holland, Amsterdam, 1978, 1-15",
    std::nullopt};
// Here the text covers both the paper and the book with the coefficient tables, while the link
// opens a page on the function rather than either of them.
inline constexpr Citation hartmann{
    "J. K. Hartman, Some experiments in global optimization, Naval Research Logistics Quarterly 20(3), "
    "569-576, 1973; coefficient tables of L. C. W. Dixon and G. P. Szego (eds.), Towards Global "
    "Optimisation 2, North-Holland, 1978",
    "https://www.sfu.ca/~ssurjano/hart6.html"};
// Not to be confused with shekel_foxholes above, which cites a different work and does carry a
// link.
inline constexpr Citation shekel{
    "J. Shekel, Test functions for multimodal search techniques, Fifth Annual Princeton Conference on "
    "Information Science and Systems, 1971; coefficient tables of L. C. W. Dixon and G. P. Szego (eds.), "
    "Towards Global Optimisation 2, North-Holland, 1978",
    std::nullopt};
inline constexpr Citation easom{
    "E. E. Easom, A Survey of Global Optimization Techniques, M.Eng. thesis, University of Louisville, 1990",
    std::nullopt};
inline constexpr Citation eggholder{
    "D. Whitley, K. Mathias, S. Rana and J. Dzubera, Evaluating evolutionary algorithms, "
    "Artificial Intelligence 85(1-2), 245-276, 1996",
    "https://doi.org/10.1016/0004-3702(95)00124-7"};
inline constexpr Citation schaffer{
    "J. D. Schaffer, R. A. Caruana, L. J. Eshelman and R. Das, A study of control parameters affecting online "
    "performance of genetic algorithms for function optimization, Proceedings of the Third International "
    "Conference on Genetic Algorithms, 51-60, 1989",
    std::nullopt};

inline constexpr Citation beale{
    "E. M. L. Beale, On an iterative method for finding a local minimum of a function of more than one "
    "variable, Technical Report 25, Statistical Techniques Research Group, Princeton University, 1958",
    std::nullopt};
// Cites the library as a whole, so its link is the general page and not that of one function.
inline constexpr Citation test_function_library{
    "S. Surjanovic and D. Bingham, Virtual Library of Simulation Experiments: Test Functions and Datasets, "
    "Simon Fraser University, 2013",
    test_function_library_url};
inline constexpr Citation bohachevsky{
    "I. O. Bohachevsky, M. E. Johnson and M. L. Stein, Generalized simulated annealing for function "
    "optimization, Technometrics 28(3), 209-217, 1986",
    "https://doi.org/10.1080/00401706.1986.10488128"};
inline constexpr Citation langermann{
    "H. Bersini, M. Dorigo, S. Langerman, G. Seront and L. Gambardella, Results of the first international "
    "contest on evolutionary optimisation (1st ICEO), Proceedings of IEEE International Conference on "
    "Evolutionary Computation, 611-615, 1996",
    "https://www.sfu.ca/~ssurjano/langer.html"};
// Text and link lead to different works: the text names a book, the link is the one of
// yao_liu_lin. Do not use the url to identify the source named in the text.
inline constexpr Citation kowalik{
    "J. Kowalik and M. R. Osborne, Methods for Unconstrained Optimization Problems, Elsevier, New York, 1968",
    yao_liu_lin_url};

// The same paper is also spelled out inside the text of quartic, so a correction here has to be
// repeated there.
inline constexpr Citation yao_liu_lin{
    "X. Yao, Y. Liu and G. Lin, Evolutionary programming made faster, "
    "IEEE Transactions on Evolutionary Computation 3(2), 82-102, 1999",
    yao_liu_lin_url};
// The link opens a code repository, while the text names the technical report.
inline constexpr Citation cec2005{
    "P. N. Suganthan, N. Hansen, J. J. Liang, K. Deb, Y.-P. Chen, A. Auger and S. Tiwari, Problem definitions "
    "and evaluation criteria for the CEC 2005 special session on real-parameter optimization, "
    "Technical Report, Nanyang Technological University, Singapore, 2005",
    cec2005_url};
inline constexpr Citation bbob2009{
    "N. Hansen, S. Finck, R. Ros and A. Auger, Real-parameter black-box optimization benchmarking 2009: "
    "noiseless functions definitions, Research Report RR-6829, INRIA, 2009",
    bbob2009_url};
inline constexpr Citation clpso{
    "J. J. Liang, A. K. Qin, P. N. Suganthan and S. Baskar, Comprehensive learning particle swarm optimizer "
    "for global optimization of multimodal functions, IEEE Transactions on Evolutionary Computation 10(3), "
    "281-295, 2006",
    "https://doi.org/10.1109/TEVC.2005.857610"};
inline constexpr Citation happy_cat{
    "H.-G. Beyer and S. Finck, HappyCat - a simple function class where well-known direct search algorithms "
    "do fail, Parallel Problem Solving from Nature - PPSN XII, LNCS 7491, 367-376, 2012",
    "https://doi.org/10.1007/978-3-642-32937-1_37"};
// The name follows the session, not the report, whose year in the text is 2013. Its repository
// link is written in place, unlike that of cec2005, which has a named constant.
inline constexpr Citation cec2014{
    "J. J. Liang, B. Y. Qu and P. N. Suganthan, Problem definitions and evaluation criteria for the CEC 2014 "
    "special session and competition on single objective real-parameter numerical optimization, "
    "Technical Report 201311, Zhengzhou University and Nanyang Technological University, 2013",
    "https://github.com/P-N-Suganthan/CEC2014"};

}  // namespace references
}  // namespace quorlane::problems
