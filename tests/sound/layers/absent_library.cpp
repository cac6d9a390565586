// A library the absent-dependency layer links against; it is kept where the loader never looks.
extern "C" __attribute__((visibility("default"))) int tarnel_test_absent_value() {
    return 7;
}
