extern float speed = 2.5f;
extern vector3 where = 1 2 3;
extern enum mode = SLOW:0,FAST:1;
import extern global float shared;
string label = 'scene';
int calls = 0;
int depth(int n) { return n <= 0 ? 0 : 1 + depth(n - 1); }
void helper() { calls++; }
void init() {
    ZOR_ASSERT(speed > 0, "speed must be positive");
    vectorN v(16); v.set(3, speed);
    vec_string names; names.push_back(label + calls);
    testDebug(1, @helper, 12);
}
void render(float t) {
    vector3 p = where;
    if (mode == FAST) p.x += t * speed; else p.y -= t;
    calls += depth(10);
}
