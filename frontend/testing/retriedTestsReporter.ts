// Names every test that failed before it passed. CI retries a failed test once (see the Vitest
// configs), so a test that only passes on its second run must still be seen by whoever reads the
// run: it is a race to find, not a pass to forget.
import { relative } from "node:path";
import type { Reporter, TestCase } from "vitest/node";

export default class RetriedTestsReporter implements Reporter {
  private readonly retried: string[] = [];

  onTestCaseResult(testCase: TestCase) {
    const diagnostic = testCase.diagnostic();
    if (diagnostic?.flaky)
      this.retried.push(`${relative(process.cwd(), testCase.module.moduleId)} > ${testCase.fullName}`);
  }

  onTestRunEnd() {
    if (this.retried.length === 0) return;
    console.log(`\nPassed only on a retry (${this.retried.length}):`);
    for (const name of this.retried) console.log(`  RETRIED ${name}`);
  }
}
