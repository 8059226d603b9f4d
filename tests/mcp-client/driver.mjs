// Runs a script of MCP requests against mirvak-mcp through the client SDK,
// the way an AI client does: the SDK starts the tool with its default
// environment (HOME, LOGNAME, PATH, SHELL, TERM, USER only) and speaks
// JSON-RPC over its standard streams.
//
//   node driver.mjs <tool> <script.json>
//
// The script is a JSON array of steps; each step's outcome is written to
// standard output as one JSON line:
//   {"op":"listTools"}                      -> {"tools":[…]}
//   {"op":"callTool","name":…,"arguments":…} -> the tool result
//   {"op":"listResources"}                  -> {"resources":[…]}
//   {"op":"readResource","uri":…}           -> {"contents":[…]}
//   {"op":"pause"}                          -> {"paused":true}, then waits for
//                                              one line on standard input
//   {"op":"timeCalls","name":…,"arguments":…,"count":n}
//                                           -> {"median_ms":…,"p90_ms":…} of n
//                                              calls, one after another
// A request that fails gives {"error":{"code":…,"message":…}}. The first
// line is {"protocolVersion":…,"serverVersion":…} from the handshake.
import { readFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [tool, scriptFile] = process.argv.slice(2);
const steps = JSON.parse(readFileSync(scriptFile, 'utf8'));
const input = createInterface({ input: process.stdin });
const lines = input[Symbol.asyncIterator]();
const print = (value) => process.stdout.write(JSON.stringify(value) + '\n');

const transport = new StdioClientTransport({ command: tool, args: [], stderr: 'inherit' });
// The client hands the negotiated version to a transport that asks for it.
let protocolVersion = null;
transport.setProtocolVersion = (version) => { protocolVersion = version; };
const client = new Client({ name: 'mirvak-tests', version: '1.0.0' });
await client.connect(transport);
print({ protocolVersion, serverVersion: client.getServerVersion() });

for (const step of steps) {
    try {
        switch (step.op) {
        case 'listTools':
            print(await client.listTools());
            break;
        case 'callTool':
            print(await client.callTool({ name: step.name, arguments: step.arguments ?? {} }));
            break;
        case 'listResources':
            print(await client.listResources());
            break;
        case 'readResource':
            print(await client.readResource({ uri: step.uri }));
            break;
        case 'timeCalls': {
            const times = [];
            for (let index = 0; index < step.count; ++index) {
                const start = process.hrtime.bigint();
                await client.callTool({ name: step.name, arguments: step.arguments ?? {} });
                times.push(Number(process.hrtime.bigint() - start) / 1e6);
            }
            times.sort((a, b) => a - b);
            print({ median_ms: times[Math.floor(times.length / 2)], p90_ms: times[Math.floor(times.length * 0.9)] });
            break;
        }
        case 'pause':
            print({ paused: true });
            await lines.next();
            break;
        default:
            throw new Error(`unknown step ${step.op}`);
        }
    } catch (error) {
        print({ error: { code: error.code ?? null, message: String(error.message) } });
    }
}
await client.close();
input.close();
