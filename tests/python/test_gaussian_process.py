"""The GaussianProcess class: predictions and likelihoods against scikit-learn's
Gaussian-process regressor, learned hyperparameters against its optimum, prediction
gradients against central differences, and the class's shapes and messages."""

import json
import math
import re

import numpy as np
import pytest

import quorlane

gp = pytest.importorskip("sklearn.gaussian_process")
kernels = pytest.importorskip("sklearn.gaussian_process.kernels")
threadpoolctl = pytest.importorskip("threadpoolctl")

LOW = np.array([-1.0, 0.0, 2.0])
HIGH = np.array([1.0, 3.0, 2.5])


def sample(n, seed, low=LOW, high=HIGH):
    rng = np.random.default_rng(seed)
    x = low + rng.random((n, len(low))) * (high - low)
    y = np.sin(3.0 * x[:, 0]) + x[:, 1] ** 2 - x[:, -1]
    return x, y


def description(kernel="matern52", bounds=None, noise=None, starts=1, seed=0, hyperparameters=None):
    d = {
        "bounds": [[float(a), float(b)] for a, b in zip(LOW, HIGH)] if bounds is None else bounds,
        "kernel": kernel,
        "noise": {"type": "fixed", "variance": 1e-4} if noise is None else noise,
        "starts": starts,
        "seed": seed,
    }
    if hyperparameters is not None:
        d["hyperparameters"] = hyperparameters
    return json.dumps(d)


def sklearn_kernel(kernel, length_scales, bounds="fixed"):
    if kernel == "matern52":
        return kernels.Matern(length_scales, nu=2.5, length_scale_bounds=bounds)
    return kernels.RBF(length_scales, length_scale_bounds=bounds)


@pytest.mark.parametrize("kernel", ["matern52", "squared_exponential"])
def test_given_hyperparameters_match_scikit_learn(kernel):
    x, y = sample(25, 0)
    s = y.std()
    ls, sv, nv = [0.7, 1.3, 0.2], 2.0, 1e-4
    model = quorlane.GaussianProcess(
        description(kernel, hyperparameters={"mean": float(y.mean()), "length_scales": ls, "signal_variance": sv,
                                             "noise_variance": nv}), x, y)
    oracle = gp.GaussianProcessRegressor(
        kernel=kernels.ConstantKernel(sv / s**2, "fixed") * sklearn_kernel(kernel, ls), alpha=nv / s**2,
        normalize_y=True, optimizer=None).fit(x, y)
    z, _ = sample(9, 1)
    z = np.vstack([z, x[:3]])  # training points too, where the variance is near 0
    means, variances = model.predict(z)
    want_mean, want_std = oracle.predict(z, return_std=True)
    np.testing.assert_allclose(means, want_mean, rtol=0, atol=1e-8)
    np.testing.assert_allclose(variances, want_std**2, rtol=0, atol=1e-8)
    assert model.log_marginal_likelihood == pytest.approx(
        oracle.log_marginal_likelihood_value_ - len(y) * math.log(s), abs=1e-8)
    mean, scales, signal, noise = model.hyperparameters
    assert mean == pytest.approx(y.mean(), rel=1e-12) and scales == pytest.approx(ls, rel=1e-12)
    assert signal == pytest.approx(sv, rel=1e-12) and noise == pytest.approx(nv, rel=1e-12)
    assert model.jitter == 0.0


@pytest.mark.filterwarnings("ignore::sklearn.exceptions.ConvergenceWarning")
@pytest.mark.parametrize("kernel", ["matern52", "squared_exponential"])
@pytest.mark.parametrize("noise", [{"type": "fixed", "variance": 1e-4}, {"type": "learned", "min": 1e-6}])
def test_learned_fit_reaches_scikit_learns_optimum(kernel, noise):
    low, high = LOW[:2], HIGH[:2]
    width = high - low
    x, y = sample(20, 2, low, high)
    s = y.std()
    model = quorlane.GaussianProcess(
        description(kernel, bounds=[[a, b] for a, b in zip(low, high)], noise=noise, starts=8, seed=3), x, y)
    k = kernels.ConstantKernel(1.0, (1e-3, 1e3)) * sklearn_kernel(kernel, 0.5 * width,
                                                                    list(zip(0.01 * width, 100 * width)))
    if noise["type"] == "fixed":
        alpha = noise["variance"]
    else:
        k = k + kernels.WhiteKernel(1e-4, (noise["min"], 1.0))
        alpha = 0.0
    # One BLAS thread: on a busy machine a threaded BLAS makes the small solves crawl.
    with threadpoolctl.threadpool_limits(1):
        oracle = gp.GaussianProcessRegressor(kernel=k, alpha=alpha, normalize_y=True, n_restarts_optimizer=10,
                                             random_state=0).fit(x, y)
    # Our mean is fitted too (scikit-learn's stays at the values' mean): never below.
    assert model.log_marginal_likelihood >= oracle.log_marginal_likelihood_value_ - len(y) * math.log(s) - 1e-6


@pytest.mark.parametrize("kernel", ["matern52", "squared_exponential"])
def test_prediction_gradients_match_central_differences(kernel):
    x, y = sample(15, 4)
    model = quorlane.GaussianProcess(description(kernel, starts=2), x, y)
    h = 1e-6
    for point in sample(4, 5)[0]:
        mean, variance, dmean, dvariance = model.predict_with_gradient(point)
        assert (mean, variance) == tuple(v[0] for v in model.predict(point[None, :]))
        for i in range(3):
            up, down = point.copy(), point.copy()
            up[i] += h
            down[i] -= h
            (mu_up,), (var_up,) = model.predict(up[None, :])
            (mu_down,), (var_down,) = model.predict(down[None, :])
            assert dmean[i] == pytest.approx((mu_up - mu_down) / (2 * h), rel=1e-5, abs=1e-6)
            assert dvariance[i] == pytest.approx((var_up - var_down) / (2 * h), rel=1e-5, abs=1e-6)


def test_same_description_same_model_and_warm_readings():
    x, y = sample(12, 6)
    text = description(noise={"type": "learned", "min": 1e-5}, starts=4, seed=9)
    a, b = quorlane.GaussianProcess(text, x, y), quorlane.GaussianProcess(text, x, y)
    assert a.hyperparameters == b.hyperparameters
    assert a.log_marginal_likelihood == b.log_marginal_likelihood
    # the array form of the same description reads the same
    d = json.loads(text)
    as_array = json.dumps([d["bounds"], {"matern52": None}, d["noise"], d["starts"], d["seed"], None])
    assert quorlane.GaussianProcess(as_array, x, y).hyperparameters == a.hyperparameters


def test_equal_points_without_noise_factor_with_a_reported_jitter():
    x = np.array([[0.5, 1.0, 2.2], [0.5, 1.0, 2.2], [0.0, 2.0, 2.4]])
    y = np.array([1.0, 3.0, -2.0])
    sv = 4.0
    model = quorlane.GaussianProcess(
        description(hyperparameters={"mean": 0.0, "length_scales": [1.0, 1.0, 1.0], "signal_variance": sv,
                                     "noise_variance": 0.0}), x, y)
    # 1e-10 of the diagonal, in the values' units
    assert model.jitter == pytest.approx(1e-10 * sv, rel=1e-12)


def test_genes_that_do_not_vary_and_no_varying_gene():
    bounds = [[0.0, 1.0], [2.0, 2.0]]
    x = np.array([[0.1, 2.0], [0.5, 2.0], [0.9, 2.0], [0.3, 2.0]])
    y = np.array([1.0, 0.0, 2.0, 0.5])
    model = quorlane.GaussianProcess(description(bounds=bounds, starts=3), x, y)
    scales = model.hyperparameters[1]
    assert math.isfinite(scales[0]) and scales[1] == math.inf
    _, _, dmean, dvariance = model.predict_with_gradient(np.array([0.4, 2.0]))
    assert dmean[1] == 0.0 and dvariance[1] == 0.0 and dmean[0] != 0.0
    # a length scale 0 or NaN on the fixed gene is never looked at
    given = quorlane.GaussianProcess(
        description(bounds=bounds, hyperparameters={"mean": 0.0, "length_scales": [0.5, 0.0],
                                                    "signal_variance": 1.0, "noise_variance": 0.0}), x, y)
    assert given.hyperparameters[1] == [0.5, math.inf]
    # no gene varies: one value everywhere, zero gradients
    flat = quorlane.GaussianProcess(description(bounds=[[1.0, 1.0], [2.0, 2.0]], starts=2), x * 0 + [1.0, 2.0], y)
    means, variances = flat.predict(np.array([[1.0, 2.0], [7.0, -3.0]]))
    assert means[0] == means[1] and variances[0] == variances[1]
    assert flat.hyperparameters[1] == [math.inf, math.inf]
    _, _, dmean, dvariance = flat.predict_with_gradient(np.array([5.0, 5.0]))
    assert list(dmean) == [0.0, 0.0] and list(dvariance) == [0.0, 0.0]


def test_nan_coordinate_gives_nan_variance_and_gradients():
    x, y = sample(6, 7)
    model = quorlane.GaussianProcess(description(starts=1), x, y)
    means, variances = model.predict(np.array([[0.0, math.nan, 2.1], [0.0, 1.0, 2.1]]))
    assert math.isnan(means[0]) and math.isnan(variances[0]) and variances[1] >= 0
    mean, variance, dmean, dvariance = model.predict_with_gradient(np.array([math.nan, 1.0, 2.1]))
    assert math.isnan(mean) and math.isnan(variance)
    assert np.isnan(dmean).all() and np.isnan(dvariance).all()


def test_shapes_and_getters():
    x, y = sample(7, 8)
    model = quorlane.GaussianProcess(description("squared_exponential", starts=1), x, y)
    assert len(model) == 7 and model.genes == 3 and model.kernel == "squared_exponential"
    means, variances = model.predict(x[:4])
    assert means.shape == (4,) and variances.shape == (4,) and means.dtype == np.float64
    means, variances = model.predict(np.zeros((0, 3)))
    assert means.shape == (0,) and variances.shape == (0,)
    mean, variance, dmean, dvariance = model.predict_with_gradient(x[0])
    assert type(mean) is float and type(variance) is float and dmean.shape == (3,) and dvariance.shape == (3,)
    h = model.hyperparameters
    assert type(h) is tuple and len(h) == 4 and type(h[1]) is list and len(h[1]) == 3
    assert type(model.log_marginal_likelihood) is float and type(model.jitter) is float
    # any memory layout
    fortran = np.asfortranarray(x)
    assert model.predict(fortran[::2])[0] == pytest.approx(model.predict(x[::2])[0], abs=0)
    assert quorlane.GaussianProcess.__text_signature__ == "(description, points, values)"
    with pytest.raises(TypeError):
        quorlane.GaussianProcess(description(), x.astype(np.float32), y)


def hyper(ls, sv=1.0, nv=0.0, mean=0.0):
    return {"mean": mean, "length_scales": ls, "signal_variance": sv, "noise_variance": nv}


GOOD = json.loads(description(bounds=[[0.0, 1.0], [0.0, 1.0]]))
POINTS = np.array([[0.1, 0.2], [0.4, 0.9], [0.8, 0.5], [0.3, 0.3], [0.6, 0.1]])
VALUES = np.array([1.0, 2.0, 0.5, 1.5, 3.0])


def changed(**keys):
    d = dict(GOOD)
    d.update(keys)
    return json.dumps(d)


POSITION = r" at line \d+ column \d+"
DESCRIPTION_KEYS = "one of `bounds`, `kernel`, `noise`, `starts`, `seed`, `hyperparameters`"
NOISE_REASON = ("a learned noise's least variance must be between 0 and 1 (exclusive), and a fixed one finite and "
                "at least 0; got ")
HYPER_REASON = ("length scales and the signal variance must be positive and finite, the noise variance finite and "
                "at least 0, and the mean finite; got ")

# (description text, points, values, the whole message as a pattern)
REFUSALS = [
    pytest.param(json.dumps(GOOD)[:25], POINTS, VALUES, "invalid model: EOF while parsing" + ".*" + POSITION,
                 id="cut"),
    pytest.param(json.dumps({**GOOD, "bogus": 1}), POINTS, VALUES,
                 "invalid model: unknown field `bogus`, expected " + DESCRIPTION_KEYS + POSITION, id="unknown"),
    pytest.param(json.dumps(GOOD)[:-1] + ', "seed": 2}', POINTS, VALUES,
                 "invalid model: duplicate field `seed`" + POSITION, id="duplicate"),
    pytest.param(json.dumps({k: v for k, v in GOOD.items() if k != "seed"}), POINTS, VALUES,
                 "invalid model: missing field `seed`" + POSITION, id="missing"),
    pytest.param(changed(hyperparameters={"mean": 0.0, "length_scale": [1.0, 1.0], "signal_variance": 1.0,
                                          "noise_variance": 0.0}), POINTS, VALUES,
                 "invalid model: unknown field `length_scale`, expected one of `mean`, `length_scales`, "
                 "`signal_variance`, `noise_variance`" + POSITION, id="hyper-unknown"),
    pytest.param(changed(noise={"type": "fixed", "variance": 0.0, "min": 0.1}), POINTS, VALUES,
                 "invalid model: unknown field `min`, expected `variance`" + POSITION, id="noise-unknown"),
    pytest.param(changed(noise={"type": "none"}), POINTS, VALUES,
                 "invalid model: unknown variant `none`, expected `fixed` or `learned`" + POSITION, id="noise-type"),
    pytest.param(changed(kernel="rbf"), POINTS, VALUES,
                 "invalid model: unknown variant `rbf`, expected `matern52` or `squared_exponential`" + POSITION,
                 id="kernel"),
    pytest.param(json.dumps([GOOD["bounds"], "matern52"]), POINTS, VALUES,
                 "invalid model: invalid length 2, expected struct Description with 6 elements" + POSITION,
                 id="array-short"),
    pytest.param(changed(hyperparameters=[0.0, [1.0, 1.0]]), POINTS, VALUES,
                 "invalid model: invalid length 2, expected struct GivenHyperparameters with 4 elements" + POSITION,
                 id="hyper-array-short"),
    pytest.param(changed(bounds=[[0.0], [0.0, 1.0]]), POINTS, VALUES,
                 "invalid model: invalid length 1, expected a tuple of size 2" + POSITION, id="bound-short"),
    pytest.param(changed(bounds=[[0.0, 1.0, 2.0], [0.0, 1.0]]), POINTS, VALUES,
                 "invalid model: trailing characters" + POSITION, id="bound-long"),
    pytest.param("5", POINTS, VALUES, "invalid model: invalid type: integer `5`, expected struct Description"
                 + POSITION, id="type"),
    pytest.param(changed(starts=-1), POINTS, VALUES, "invalid model: invalid value: integer `-1`, expected usize" + POSITION,
                 id="starts-negative"),
    pytest.param(changed(bounds=[[1.0, 0.0], [0.0, 1.0]]), POINTS, VALUES, r"invalid setting `Real\.bounds`: .+",
                 id="bounds-reversed"),
    pytest.param(changed(noise={"type": "fixed", "variance": -1.0}), POINTS, VALUES,
                 re.escape("invalid setting `noise`: " + NOISE_REASON + "Fixed(-1.0)"), id="fixed-negative"),
    pytest.param(changed(noise={"type": "learned", "min": 1.0}), POINTS, VALUES,
                 re.escape("invalid setting `noise`: " + NOISE_REASON + "Learned { min: 1.0 }"), id="learned-one"),
    pytest.param(changed(noise={"type": "learned", "min": 0.0}), POINTS, VALUES,
                 re.escape("invalid setting `noise`: " + NOISE_REASON + "Learned { min: 0.0 }"), id="learned-zero"),
    pytest.param(json.dumps(GOOD), np.zeros((5, 3)), VALUES,
                 re.escape("points is a point per row, a value per gene of the genome's 2, not of shape (5, 3)"),
                 id="columns"),
    pytest.param(json.dumps(GOOD), np.zeros((0, 2)), np.zeros(0),
                 re.escape("invalid setting `points`: a Gaussian process needs at least 1 point"), id="no-point"),
    pytest.param(json.dumps(GOOD), POINTS, VALUES[:4],
                 re.escape("invalid setting `values`: expected a value per point, 5, got 4"), id="value-count"),
    pytest.param(json.dumps(GOOD), np.array([[0.5, math.nan]] + POINTS[1:].tolist()), VALUES,
                 re.escape("invalid setting `points`: point 0 must have 2 finite genes, got Reals { genes: [0.5, NaN] }"),
                 id="nan-point"),
    pytest.param(json.dumps(GOOD), POINTS, np.array([1.0, 2.0, math.nan, 1.0, 0.0]),
                 re.escape("invalid setting `values`: value 2 isn't finite: NaN"), id="nan-value"),
    pytest.param(changed(starts=0, hyperparameters=hyper([1.0, 1.0])), POINTS, VALUES,
                 re.escape("invalid setting `starts`: must be at least 1, got 0"), id="starts-zero"),
    pytest.param(changed(hyperparameters=hyper([1.0])), POINTS, VALUES,
                 re.escape("invalid setting `hyperparameters`: expected a length scale per gene, 2, got 1"),
                 id="scale-count"),
    pytest.param(changed(hyperparameters=hyper([1.0, 0.0], sv=1.5)), POINTS, VALUES,
                 re.escape("invalid setting `hyperparameters`: " + HYPER_REASON + "Hyperparameters { mean: 0.0, "
                           "length_scales: [1.0, 0.0], signal_variance: 1.5, noise_variance: 0.0 }"),
                 id="scale-zero"),
    pytest.param(changed(hyperparameters=hyper([1.0, 1.0], nv=-0.5)), POINTS, VALUES,
                 re.escape("invalid setting `hyperparameters`: " + HYPER_REASON + "Hyperparameters { mean: 0.0, "
                           "length_scales: [1.0, 1.0], signal_variance: 1.0, noise_variance: -0.5 }"),
                 id="noise-negative"),
]


@pytest.mark.parametrize("text, points, values, message", REFUSALS)
def test_refusals(text, points, values, message):
    with pytest.raises(ValueError) as caught:
        quorlane.GaussianProcess(text, points, values)
    assert re.fullmatch(message, str(caught.value)), str(caught.value)


def test_accepted_edge_settings():
    for noise in ({"type": "fixed", "variance": 0.0}, {"type": "fixed", "variance": -0.0},
                  {"type": "learned", "min": 0.5}):
        assert len(quorlane.GaussianProcess(changed(noise=noise), POINTS, VALUES)) == 5
    # hyperparameters null learns; the kernel as an object reads like its name
    assert quorlane.GaussianProcess(changed(hyperparameters=None, kernel={"matern52": None}), POINTS,
                                     VALUES).kernel == "matern52"


def test_a_point_count_whose_square_cannot_be_held_is_a_memory_error():
    n = 2**31  # views without memory of their own: nothing of this size is allocated
    points = np.broadcast_to(np.array([0.5, 0.5]), (n, 2))
    values = np.broadcast_to(np.array(1.0), (n,))
    with pytest.raises(MemoryError):
        quorlane.GaussianProcess(json.dumps(GOOD), points, values)


def test_prediction_shape_refusals():
    model = quorlane.GaussianProcess(json.dumps(GOOD), POINTS, VALUES)
    with pytest.raises(ValueError, match=re.escape("a point has 3 values, not one per gene of the model's 2")):
        model.predict(np.zeros((4, 3)))
    with pytest.raises(ValueError, match=re.escape("point has 3 values, not one per gene of the model's 2")):
        model.predict_with_gradient(np.zeros(3))


def renamed(old, new, inside=None):
    """GOOD's text with the member `old` (of "hyperparameters" when `inside`) written as `new`."""
    d = dict(GOOD)
    if inside:
        d["hyperparameters"] = {"mean": 0.0, "length_scales": [1.0, 1.0], "signal_variance": 1.0,
                                "noise_variance": 0.0}
    return json.dumps(d).replace(json.dumps(old) + ":", json.dumps(new) + ":", 1) if old else \
        json.dumps(d)[:-1] + ", " + json.dumps(new) + ": 1}"


HYPER_KEYS = "one of `mean`, `length_scales`, `signal_variance`, `noise_variance`"


# Member names match byte for byte: case, blanks and near names are refused, never skipped.
@pytest.mark.parametrize("text, keys, name", [
    (renamed("bounds", "Bounds"), DESCRIPTION_KEYS, "Bounds"),
    (renamed("bounds", "bounds "), DESCRIPTION_KEYS, "bounds "),
    (renamed(None, "hyperparameter"), DESCRIPTION_KEYS, "hyperparameter"),
    (renamed(None, ""), DESCRIPTION_KEYS, ""),
    (renamed(None, "noise_variance"), DESCRIPTION_KEYS, "noise_variance"),
    (renamed("mean", "seed", inside=True), HYPER_KEYS, "seed"),
])
def test_member_names_are_matched_exactly(text, keys, name):
    with pytest.raises(ValueError) as caught:
        quorlane.GaussianProcess(text, POINTS, VALUES)
    assert re.fullmatch(re.escape(f"invalid model: unknown field `{name}`, expected {keys}") + POSITION,
                        str(caught.value)), str(caught.value)


def test_member_names_match_after_escapes_and_in_any_order():
    text = json.dumps(dict(reversed(list(GOOD.items())))).replace('"bounds"', '"bo\\u0075nds"')
    assert len(quorlane.GaussianProcess(text, POINTS, VALUES)) == 5
